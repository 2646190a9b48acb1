// The stages behind codecs/decode.h, for the codecs' own use.
//
// Each decoder fills `out` with a picture of lower bound 0 and kDecodedSpareRows zero
// spare rows, bottom row first, cells 0x00RRGGBB, at the file's pixel size, and returns
// false on any failure, leaving `out` empty. None of them touches `Decoded`: the public
// entry points decode into a picture of their own and move it in only on success.
#pragma once

#include <cstdint>
#include <span>

#include "base/pixel_image.h"

namespace qvx {

// Whether a picture of width x height may be decoded at all (see kMaxDecodedPixels).
bool PictureSizeAllowed(int64_t width, int64_t height);

// The format a file's first bytes announce.
enum class PictureFormat { Unknown, Jpeg, Bmp, Gif };
PictureFormat SniffPictureFormat(std::span<const uint8_t> bytes);

// libjpeg-turbo: baseline, progressive and arithmetic-coded 8-bit JPEG.
bool DecodeJpeg(std::span<const uint8_t> bytes, PixelImage& out);

// stb_image: uncompressed BMP (1 to 32 bits per pixel) and GIF (the first frame).
bool DecodeBmpOrGif(std::span<const uint8_t> bytes, PixelImage& out);

// Allocates `picture` in the decoded picture's shape: lower bound 0, kDecodedSpareRows
// spare rows, zeroed.
bool AllocateDecodedPicture(PixelImage& picture, int width, int height);

// The aspect step on a picture of the decoders' shape. Returns false (picture unchanged)
// when the memory for the taller picture cannot be had.
bool PadPictureToFourThirds(PixelImage& picture);

}  // namespace qvx
