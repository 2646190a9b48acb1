// The stages behind codecs/decode.h, for the codecs' own use.
//
// Each decoder fills `out` with a picture of lower bound 0 and kDecodedSpareRows zero
// spare rows, bottom row first, cells 0x00RRGGBB, at the file's pixel size, and returns
// false on any failure, leaving `out` empty, with the cause in `report`. None of them
// touches `Decoded`: the public entry points decode into a picture of their own and move
// it in only on success.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/pixel_image.h"
#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "codecs/file_reader.h"

namespace qvx {

// Little-endian 16- and 32-bit fields of a file's bytes; the caller has checked the range.
inline uint32_t Le16(std::span<const uint8_t> b, size_t at) {
  return b[at] | (b[at + 1] << 8);
}
inline uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return Le16(b, at) | (static_cast<uint32_t>(Le16(b, at + 2)) << 16);
}

// The format a file's first bytes announce.
enum class PictureFormat { Unknown, Jpeg, Bmp, Gif };
PictureFormat SniffPictureFormat(std::span<const uint8_t> bytes);

// libjpeg-turbo: baseline, progressive and arithmetic-coded 8-bit JPEG.
// More scans than this are refused (see jpeg_decoder.cpp for why this number).
inline constexpr int kMaxJpegScans = 100;
bool DecodeJpeg(std::span<const uint8_t> bytes, PixelImage& out, DecodeReport& report);

// A walk over the markers of a JPEG file from its start, resumed as more of the file's
// bytes arrive: marker segments are skipped by their lengths (so bytes inside an
// application segment, an embedded preview's end marker among them, never count), and
// inside entropy-coded data only a 0xFF byte followed by a byte other than 0x00 or a
// restart code is a marker. It stops at the end-of-picture marker.
struct JpegMarkerWalk {
  size_t at = 2;       // the next byte to look at (past the bytes seen after a long segment)
  int scans = 0;       // start-of-scan markers passed
  bool ended = false;  // the end-of-picture marker was found; `at` is the byte after it
  // Walks on over the file's first bytes.size() bytes, as far as they go.
  void Over(std::span<const uint8_t> bytes);
};

// stb_image: uncompressed BMP (1 to 32 bits per pixel) and GIF (the first frame); our own
// run-length decoder for RLE4 and RLE8 BMP.
bool DecodeBmpOrGif(std::span<const uint8_t> bytes, PixelImage& out, DecodeReport& report);

// Run-length coded BMP (compression 1, RLE8, or 2, RLE4), bmp_rle_decoder.cpp.
bool IsRleBmp(std::span<const uint8_t> bytes);
bool DecodeRleBmp(std::span<const uint8_t> bytes, PixelImage& out, DecodeReport& report);

// ReadPictureSize for a file open already, of any name but a TIFF's.
bool ReadPictureSizeOf(ZeroPaddedFile& file, int64_t& width, int64_t& height);

// The TIFF reader behind LoadTiffFile, aspect step included, into a picture of the caller's.
bool DecodeTiffFile(const std::string& fileName, PixelImage& out, DecodeReport& report);
// The size in the header of a TIFF file the reader would take; false when it would not.
bool ReadTiffSize(const std::string& fileName, int64_t& width, int64_t& height);

// Allocates `picture` in the decoded picture's shape: lower bound 0, kDecodedSpareRows
// spare rows, zeroed.
bool AllocateDecodedPicture(PixelImage& picture, int width, int height);

// The aspect step on a picture of the decoders' shape. Returns false (picture unchanged)
// when the memory for the taller picture cannot be had.
bool PadPictureToFourThirds(PixelImage& picture);

}  // namespace qvx
