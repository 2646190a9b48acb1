// 32-bit BMP files.
//
// A W x H picture becomes a 54-byte header (the 14-byte file header and the 40-byte
// information header, all numbers little-endian) and the pixels: the rows bottom-up, the
// bottom row first, each W cells of 4 bytes (blue, green, red and the cell's fourth byte,
// unchanged) with no filler. The file-size field is 32 bits, so a picture whose file would
// exceed 4 GiB is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/pixel_image.h"
#include "codecs/replace_file.h"

namespace qvx {

inline constexpr int kBmpHeaderBytes = 54;
struct BmpHeader {
  uint8_t bytes[kBmpHeaderBytes];
};

// The header of a 32-bit W x H file; nothing when a side is not positive or the file would
// not fit its 32-bit size field.
std::optional<BmpHeader> BuildBmpHeader(int32_t width, int32_t height);

// Writes `view` (row 0 the bottom row) as the BMP file `path`, replacing any file of that
// name; a failed write leaves that file as it was.
FileWriteResult WriteBmpFile(const std::string& path, const PixelView& view);

}  // namespace qvx
