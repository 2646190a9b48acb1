// The encoder's entries: the stages of one encode, in order.
//
// In:  the caller's pixel block, its size and depth, the quality (and the file name).
// Out: the JPEG file in memory or on disk, or the reason it was refused or not written.

#include <cstdio>
#include <new>

#include "codecs/jpeg_encoder.h"
#include "codecs/jpeg_internal.h"
#include "codecs/replace_file.h"

namespace qvx {
namespace {

std::string SizeText(int32_t width, int32_t height) {
  char text[64];
  std::snprintf(text, sizeof text, "%d x %d", width, height);
  return text;
}

}  // namespace

JpegResult EncodeJpeg(const void* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                      int32_t quality, std::vector<uint8_t>& stream) {
  if (pixels == nullptr) return {JpegStatus::MissingArgument, "There is no picture to encode."};
  if (width < 1 || width > kJpegMaxSide || height < 1 || height > kJpegMaxSide) {
    return {JpegStatus::SizeRefused, "The picture is " + SizeText(width, height) +
                                         " pixels; a JPEG file holds 1 to 65535 pixels per side."};
  }
  if (bitsPerPixel == 0) bitsPerPixel = 32;
  if (bitsPerPixel != 32 && bitsPerPixel != 24) {
    return {JpegStatus::DepthRefused,
            "Pictures of " + std::to_string(bitsPerPixel) + " bits per pixel cannot be encoded."};
  }

  // 1. The state of this one picture; every array is released when it goes.
  JpegEncoder enc;
  enc.JpegWidth = width;
  enc.JpegHeight = height;
  // 2. Block grid, quality check, quantisation tables and multipliers.
  InitJpegEncoder(enc, quality);
  // 3. Colour conversion, DCT and quantisation of every block.
  // 4. Statistics, Huffman tables, the segments and the scan.
  if (!TransformComponents(enc, static_cast<const uint8_t*>(pixels), bitsPerPixel) ||
      !BuildJpegStream(enc)) {
    return {JpegStatus::OutOfMemory, "There is not enough memory to encode a picture of " +
                                         SizeText(width, height) + " pixels."};
  }
  stream = std::move(enc.JpegStream);
  return {};
}

JpegResult WriteJpegFile(const std::string& fileName, const void* pixels, int32_t width,
                         int32_t height, int32_t bitsPerPixel, int32_t quality) {
  std::vector<uint8_t> stream;
  JpegResult result = EncodeJpeg(pixels, width, height, bitsPerPixel, quality, stream);
  if (!result.Ok()) return result;
  const std::span<const uint8_t> parts[] = {stream};
  const FileWriteResult written = ReplaceFileContents(fileName, parts);
  if (!written.ok) return {JpegStatus::FileNotWritten, written.reason};
  return result;
}

}  // namespace qvx

extern "C" int32_t JPEGMAIN(const char* fileName, const void* pixels, int32_t width, int32_t height,
                            int32_t bitsPerPixel, int32_t quality) {
  if (fileName == nullptr) return static_cast<int32_t>(qvx::JpegStatus::MissingArgument);
  try {
    return static_cast<int32_t>(
        qvx::WriteJpegFile(fileName, pixels, width, height, bitsPerPixel, quality).status);
  } catch (const std::bad_alloc&) {
    return static_cast<int32_t>(qvx::JpegStatus::OutOfMemory);
  }
}
