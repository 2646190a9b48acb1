// JPEG decoding through libjpeg-turbo.
//
// In:  a whole JPEG file in memory (8-bit; grey, YCbCr, RGB, CMYK or YCCK; baseline,
//      progressive or arithmetic-coded).
// Out: the picture at its pixel size, bottom row first, 0x00RRGGBB; EXIF orientation is
//      not applied.
//
// libjpeg reports fatal errors through a callback that must not return; ours jumps back
// to DecodeInto, whose frame holds nothing that needs destroying. Warnings are silent: a
// stream cut short decodes as far as its data go and libjpeg fills the rest (a picture
// with a grey or smeared lower part is more use to the user than the previous picture).
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "codecs/decoded_picture.h"
#include "codecs/picture_decoders.h"

namespace qvx {
namespace {

// A progressive stream may hold any number of scans, each one a pass over the whole
// picture; real files have a few dozen at most. More than this is refused.
constexpr int kMaxScans = 1000;

struct ErrorJump {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

void LimitScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    JumpOnError(cinfo);
  }
}

// CMYK as Adobe writes it (every sample inverted) or plain, to RGB by multiplying the
// inverted ink with the inverted black; in place, 4 bytes per pixel in and out.
void CmykRowToRgb(uint8_t* row, int width, bool adobeInverted) {
  auto* cells = reinterpret_cast<uint32_t*>(row);
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = row + 4 * x;
    uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
    if (!adobeInverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    const uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
    cells[x] = (r << 16) | (g << 8) | b;
  }
}

// Everything that may end in a jump back here. Returns false after a libjpeg error or a
// refused size; `out` is then released by the caller.
bool DecodeInto(jpeg_decompress_struct& cinfo, ErrorJump& error, jpeg_progress_mgr& progress,
                std::span<const uint8_t> bytes, PixelImage& out) {
  if (setjmp(error.jump)) return false;

  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!PictureSizeAllowed(cinfo.image_width, cinfo.image_height)) return false;

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);

  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  if (!AllocateDecodedPicture(out, width, height)) return false;

  // The file's first row is the top row: output row k goes to array row h - 1 - k. Both
  // BGRX and CMYK take 4 bytes a pixel, so libjpeg writes straight into the picture.
  constexpr int kRowsPerCall = 16;
  JSAMPROW rows[kRowsPerCall];
  while (cinfo.output_scanline < cinfo.output_height) {
    const int first = static_cast<int>(cinfo.output_scanline);
    const int wanted = std::min(kRowsPerCall, height - first);
    for (int k = 0; k < wanted; ++k) {
      rows[k] = reinterpret_cast<JSAMPROW>(out.Row(height - 1 - (first + k)));
    }
    const int got = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, wanted));
    if (got <= 0) return false;
    for (int k = 0; k < got; ++k) {
      if (cmyk) {
        CmykRowToRgb(rows[k], width, cinfo.saw_Adobe_marker);
      } else {
        // The fourth byte of BGRX is left to the converter (the SIMD paths set it).
        auto* cells = reinterpret_cast<uint32_t*>(rows[k]);
        for (int x = 0; x < width; ++x)
          cells[x] &= 0x00FFFFFFu;
      }
    }
  }
  return true;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> bytes, PixelImage& out) {
  jpeg_decompress_struct cinfo{};
  ErrorJump error{};
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpOnError;
  error.manager.emit_message = IgnoreMessage;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitScans;

  const bool decoded = DecodeInto(cinfo, error, progress, bytes, out);
  jpeg_destroy_decompress(&cinfo);
  if (!decoded) out.Release();
  return decoded;
}

}  // namespace qvx
