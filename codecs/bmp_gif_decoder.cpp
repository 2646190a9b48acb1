// BMP and GIF decoding through stb_image.
//
// In:  a whole BMP (uncompressed or bit-field, 1 to 32 bits per pixel, either row order;
//      run-length coded ones go to bmp_rle_decoder.cpp) or GIF file in memory.
// Out: the picture at its pixel size, bottom row first, 0x00RRGGBB. The alpha of a
//      32-bit BMP is ignored; a GIF gives its first frame at the size of its logical
//      screen, transparent pixels black, as a picture drawn onto a black bitmap looks.
//
// The header is checked here before stb sees it: sizes beyond the limits are refused,
// and so is a BMP whose pixel data would run past the end of the file (stb would read
// the missing bytes as black and take memory for a size the file does not hold).
#include <climits>
#include <cstdlib>
#include <cstring>

#include "codecs/decoded_picture.h"
#include "codecs/picture_decoders.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_MAX_DIMENSIONS 65535
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace qvx {
namespace {

// Whether a BMP's header describes a picture within the limits whose pixel data the
// file holds in full. Header layouts: the 12-byte OS/2 core header and the 40-byte (and
// longer) Windows header.
bool BmpHeaderFits(std::span<const uint8_t> bytes, DecodeReport& report) {
  if (bytes.size() < 26) return false;
  const uint32_t dataOffset = Le32(bytes, 10);
  const uint32_t headerSize = Le32(bytes, 14);
  int64_t width, height;
  uint32_t bitsPerPixel;
  if (headerSize == 12) {
    width = Le16(bytes, 18);
    height = Le16(bytes, 20);
    bitsPerPixel = Le16(bytes, 24);
  } else {
    if (bytes.size() < 34) return false;
    width = static_cast<int32_t>(Le32(bytes, 18));
    height = std::llabs(static_cast<int32_t>(Le32(bytes, 22)));
    bitsPerPixel = Le16(bytes, 28);
  }
  report.width = width;
  report.height = height;
  report.problem = SizeProblem(width, height);
  if (report.problem != DecodeProblem::None) return false;
  // Rows are padded to 4 bytes (run-length coded files never come here).
  const int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
  if (static_cast<int64_t>(dataOffset) + rowBytes * height > static_cast<int64_t>(bytes.size())) {
    report.problem = DecodeProblem::NoPictureData;
    return false;
  }
  return true;
}

bool GifHeaderFits(std::span<const uint8_t> bytes, DecodeReport& report) {
  if (bytes.size() < 10) return false;
  report.width = Le16(bytes, 6);
  report.height = Le16(bytes, 8);
  report.problem = SizeProblem(report.width, report.height);
  return report.problem == DecodeProblem::None;
}

}  // namespace

bool DecodeBmpOrGif(std::span<const uint8_t> bytes, PixelImage& out, DecodeReport& report) {
  out.Release();
  report = DecodeReport{};
  const PictureFormat format = SniffPictureFormat(bytes);
  if (format == PictureFormat::Bmp && IsRleBmp(bytes)) return DecodeRleBmp(bytes, out, report);
  const auto refuse = [&] {
    if (report.problem == DecodeProblem::None) report.problem = DecodeProblem::NotAPicture;
    return false;
  };
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return refuse();
  if (format == PictureFormat::Bmp
          ? !BmpHeaderFits(bytes, report)
          : format != PictureFormat::Gif || !GifHeaderFits(bytes, report)) {
    return refuse();
  }

  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                        &height, &channels, 4);
  if (rgba == nullptr) {
    const char* why = stbi_failure_reason();
    if (why != nullptr && std::strcmp(why, "outofmem") == 0) {
      report.problem = DecodeProblem::OutOfMemory;
    }
    return refuse();
  }
  const bool allowed = PictureSizeAllowed(width, height);
  const bool allocated = allowed && AllocateDecodedPicture(out, width, height);
  if (!allocated) report.problem = allowed ? DecodeProblem::OutOfMemory : DecodeProblem::TooLarge;
  if (allocated) {
    // stb gives the top row first.
    for (int y = 0; y < height; ++y) {
      const stbi_uc* src = rgba + static_cast<size_t>(y) * width * 4;
      uint32_t* dst = out.Row(height - 1 - y);
      for (int x = 0; x < width; ++x, src += 4) {
        dst[x] = (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2];
      }
    }
  }
  stbi_image_free(rgba);
  return allocated;
}

}  // namespace qvx
