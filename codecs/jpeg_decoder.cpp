// JPEG decoding through libjpeg-turbo.
//
// In:  a whole JPEG file in memory (8-bit; grey, YCbCr, RGB, CMYK or YCCK; baseline,
//      progressive or arithmetic-coded).
// Out: the picture at its pixel size, bottom row first, 0x00RRGGBB; EXIF orientation is
//      not applied.
//
// libjpeg reports fatal errors through a callback that must not return; ours jumps back
// to DecodeInto, whose frame holds nothing that needs destroying. A stream cut short
// decodes as far as its data go and libjpeg fills the rest (a picture with a grey or
// smeared lower part is more use to the user than the previous picture), but the report
// marks it damaged; a stream that ends right after its headers holds no picture and is
// refused.
//
// The scan limit: a baseline file from a camera has one scan (three when its components
// are not interleaved); libjpeg's standard progression writes 10, and scan-optimising
// encoders pick from a few dozen candidates and write fewer. Each scan is a pass over
// the whole picture, so a file of a few kilobytes with a thousand scans costs minutes.
// kMaxJpegScans = 100 leaves a tenfold margin over every encoder we know of; the scans
// are counted from the file's markers before any decoding, so such a file is refused at
// once (and libjpeg's progress monitor holds the same limit while it reads).
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "codecs/decoded_picture.h"
#include "codecs/picture_decoders.h"

namespace qvx {
namespace {

struct ErrorJump {
  jpeg_error_mgr manager;
  jmp_buf jump;
  DecodeReport* report;
};

ErrorJump& ErrorOf(j_common_ptr cinfo) {
  return *reinterpret_cast<ErrorJump*>(cinfo->err);
}

[[noreturn]] void JumpOnError(j_common_ptr cinfo) {
  DecodeReport& report = *ErrorOf(cinfo).report;
  switch (cinfo->err->msg_code) {
    case JERR_OUT_OF_MEMORY:
      report.problem = DecodeProblem::OutOfMemory;
      break;
    case JERR_NO_IMAGE:
      report.problem = DecodeProblem::NoPictureData;
      break;
    default:
      if (report.problem == DecodeProblem::None) report.problem = DecodeProblem::NotAPicture;
      break;
  }
  std::longjmp(ErrorOf(cinfo).jump, 1);
}

// Warnings (level -1) that mean the picture data end early or are corrupt.
void NoteWarning(j_common_ptr cinfo, int level) {
  if (level != -1) return;
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      ErrorOf(cinfo).report->damaged = true;
      break;
    default:
      break;
  }
}

void LimitScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
    ErrorOf(cinfo).report->problem = DecodeProblem::TooManyScans;
    std::longjmp(ErrorOf(cinfo).jump, 1);
  }
}

// The number of scans in the file, from its markers alone (JpegMarkerWalk).
int CountScans(std::span<const uint8_t> bytes) {
  JpegMarkerWalk walk;
  walk.Over(bytes);
  return walk.scans;
}

// Whether anything but the end marker follows the first scan's header: a file cut right
// after its headers holds no picture data at all.
bool ScanDataFollow(const jpeg_decompress_struct& cinfo) {
  const size_t left = cinfo.src->bytes_in_buffer;
  const JOCTET* next = cinfo.src->next_input_byte;
  return left > 0 && !(left >= 2 && next[0] == 0xFF && next[1] == JPEG_EOI);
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
  error.report->width = cinfo.image_width;
  error.report->height = cinfo.image_height;
  error.report->problem = SizeProblem(cinfo.image_width, cinfo.image_height);
  if (error.report->problem != DecodeProblem::None) return false;
  if (!ScanDataFollow(cinfo)) {
    error.report->problem = DecodeProblem::NoPictureData;
    return false;
  }

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);

  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  if (!AllocateDecodedPicture(out, width, height)) {
    error.report->problem = DecodeProblem::OutOfMemory;
    return false;
  }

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
    if (got <= 0) {
      error.report->problem = DecodeProblem::NotAPicture;
      return false;
    }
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

void JpegMarkerWalk::Over(std::span<const uint8_t> bytes) {
  while (!ended && at + 1 < bytes.size()) {
    if (bytes[at] != 0xFF) {
      // Entropy-coded data (or garbage, which libjpeg judges) up to the next 0xFF.
      const void* next = std::memchr(bytes.data() + at, 0xFF, bytes.size() - at);
      at = next == nullptr ? bytes.size() : static_cast<const uint8_t*>(next) - bytes.data();
      continue;
    }
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xD9) {
      ended = true;
      at += 2;
      break;
    }
    if (marker == 0xFF || marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      ++at;
      continue;
    }
    // A segment is taken once its length has arrived, so that a walk resumed here does not
    // count its scan twice.
    if (at + 3 >= bytes.size()) break;
    if (marker == 0xDA) ++scans;
    at += 2 + ((bytes[at + 2] << 8) | bytes[at + 3]);
  }
}

bool DecodeJpeg(std::span<const uint8_t> bytes, PixelImage& out, DecodeReport& report) {
  report = DecodeReport{};
  if (CountScans(bytes) > kMaxJpegScans) {
    report.problem = DecodeProblem::TooManyScans;
    out.Release();
    return false;
  }
  jpeg_decompress_struct cinfo{};
  ErrorJump error{};
  error.report = &report;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpOnError;
  error.manager.emit_message = NoteWarning;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitScans;

  const bool decoded = DecodeInto(cinfo, error, progress, bytes, out);
  jpeg_destroy_decompress(&cinfo);
  if (!decoded) {
    out.Release();
    if (report.problem == DecodeProblem::None) report.problem = DecodeProblem::NotAPicture;
  }
  return decoded;
}

}  // namespace qvx
