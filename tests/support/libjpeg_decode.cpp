/*
 * Decodes a JPEG held in memory into top-first RGB bytes and measures how far such a picture is
 * from a bottom-up block of cells. libjpeg reports through ErrorManager: a fatal error jumps back
 * into DecodeWithLibjpeg, while warnings are counted and turn a finished decode into a failed one.
 * Psnr then compares the decoded picture with the source cells, turning the row order round as it
 * goes.
 */
#include "tests/support/libjpeg_decode.h"

#include <csetjmp>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

namespace qvx::test {
namespace {

// mgr must stay the first member: the handlers receive only cinfo->err, which points at mgr, and
// cast it back to the whole struct.
struct ErrorManager {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, so the message is formatted first and control
// then jumps to the setjmp in DecodeWithLibjpeg.
void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  err->mgr.format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  // Negative levels are warnings; the others are trace messages and are dropped. The first
  // warning's text is kept and later ones only raise the count.
  if (level < 0) {
    if (err->mgr.num_warnings == 0) err->mgr.format_message(cinfo, err->message);
    ++err->mgr.num_warnings;
  }
}

}  // namespace

bool DecodeWithLibjpeg(std::span<const uint8_t> jpeg, RgbPicture& out, std::string& error) {
  jpeg_decompress_struct cinfo;
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ErrorExit;
  err.mgr.emit_message = EmitMessage;
  out = RgbPicture{};
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    error = err.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.rgb.data() + static_cast<size_t>(cinfo.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  const long warnings = err.mgr.num_warnings;
  jpeg_destroy_decompress(&cinfo);
  // After a warning the result is false, although out already holds the full picture.
  if (warnings != 0) {
    error = err.message;
    return false;
  }
  return true;
}

double Psnr(const RgbPicture& decoded, const uint32_t* pixels, int width, int height) {
  double sum = 0;
  for (int y = 0; y < height; ++y) {
    // Decoded row 0 is the top, but the cells start at the bottom: with height 4, y = 0 is
    // compared with cell row 3.
    const uint32_t* row = pixels + static_cast<size_t>(height - 1 - y) * width;
    for (int x = 0; x < width; ++x) {
      const uint8_t* d = decoded.rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      const int channels[3] = {static_cast<int>((row[x] >> 16) & 0xFF),
                               static_cast<int>((row[x] >> 8) & 0xFF),
                               static_cast<int>(row[x] & 0xFF)};
      for (int c = 0; c < 3; ++c) {
        const double e = channels[c] - d[c];
        sum += e * e;
      }
    }
  }
  if (sum == 0) return std::numeric_limits<double>::infinity();
  // The mean runs over all three channels. An error of 1 in every channel gives mse = 1 and about
  // 48.1 dB.
  const double mse = sum / (3.0 * width * height);
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qvx::test
