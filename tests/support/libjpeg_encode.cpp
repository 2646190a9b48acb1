/*
 * Compresses a bottom-up view of 32-bit cells into a JPEG in memory. The colour option decides the
 * component count, the input colour space and how each cell is unpacked; the three choices must
 * agree, because libjpeg reads input_components bytes per pixel from the row buffer. A libjpeg
 * error is reported as a std::runtime_error with its message.
 */
#include "tests/support/libjpeg_encode.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace qvx::test {
namespace {

// Test fixtures are well formed: a libjpeg error here is a fault of the test.
[[noreturn]] void ThrowOnError(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  throw std::runtime_error(message);
}

}  // namespace

std::vector<uint8_t> EncodeWithLibjpeg(const PixelView& view, const LibjpegOptions& options) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  error.error_exit = ThrowOnError;
  jpeg_create_compress(&cinfo);
  // With a null buffer and size 0, jpeg_mem_dest allocates the output itself and enlarges it as
  // needed.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);

  using Colour = LibjpegOptions::Colour;
  cinfo.image_width = view.width;
  cinfo.image_height = view.height;
  cinfo.input_components = options.colour == Colour::Grey  ? 1
                           : options.colour == Colour::Rgb ? 3
                                                           : 4;
  cinfo.in_color_space = options.colour == Colour::Grey  ? JCS_GRAYSCALE
                         : options.colour == Colour::Rgb ? JCS_RGB
                                                         : JCS_CMYK;
  // The defaults are derived from in_color_space, so that is set before this call; quality,
  // sampling and progression come after it, or it would reset them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  const int chromaFactor = options.subsample420 ? 2 : 1;
  // Chroma is subsampled by giving the first component larger factors than the rest: 2 against 1
  // leaves one chroma sample for 2 x 2 pixels. A grey picture has one component, so the loop below
  // does nothing.
  cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = chromaFactor;
  for (int c = 1; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  if (options.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);

  std::vector<uint8_t> row(static_cast<size_t>(view.width) * cinfo.input_components);
  while (cinfo.next_scanline < cinfo.image_height) {
    // JPEG scanlines run from the top and view rows from the bottom: in a view 4 high, scanline 0
    // comes from row 3.
    const uint32_t* cells = view.Row(view.height - 1 - static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < view.width; ++x) {
      const uint32_t p = cells[x];
      uint8_t* out = row.data() + x * cinfo.input_components;
      switch (options.colour) {
        case Colour::Grey:
          out[0] = static_cast<uint8_t>(p >> 8);
          break;
        case Colour::Rgb:
          out[0] = static_cast<uint8_t>(p >> 16);
          out[1] = static_cast<uint8_t>(p >> 8);
          out[2] = static_cast<uint8_t>(p);
          break;
        // The bytes go in without inversion, because in Adobe's form 255 means no ink: the cell
        // 0xFFFF0000 is stored as 255, 0, 0, 255, which is red.
        case Colour::AdobeCmyk:
          out[0] = static_cast<uint8_t>(p >> 16);
          out[1] = static_cast<uint8_t>(p >> 8);
          out[2] = static_cast<uint8_t>(p);
          out[3] = static_cast<uint8_t>(p >> 24);
          break;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // buffer and size are final only after jpeg_finish_compress. jpeg_destroy_compress does not free
  // the buffer, so it is copied and then freed here.
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return bytes;
}

}  // namespace qvx::test
