// Writing uncompressed 8-bit RGB TIFF files, byte by byte, for tests and fixtures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/pixel_image.h"

namespace qvx::test {

// One directory entry as written: a SHORT (type 3) value sits in the first two bytes of
// the value field, any other type fills all four.
struct TiffEntry {
  uint16_t tag = 0;
  uint16_t type = 3;
  uint32_t count = 1;
  uint32_t value = 0;
};

struct TiffOptions {
  bool bigEndian = false;
  // 0: one strip right after the directory (StripOffsets holds its position);
  // n > 0: strips of n rows, their offset and byte-count tables after the directory
  // and the pixel data last in the file.
  int rowsPerStrip = 0;
  // Entries that replace the entry of the same tag, or join the directory when it has
  // none; then the tags in `omit` are left out.
  std::vector<TiffEntry> entries;
  std::vector<uint16_t> omit;
};

// The bytes of a TIFF of `view` (bottom-up like every picture; the file's first row is
// its top row). The directory holds ImageWidth (LONG), ImageLength (SHORT),
// BitsPerSample 8,8,8, Compression 1, Photometric 2, StripOffsets, SamplesPerPixel 3,
// RowsPerStrip, StripByteCounts and PlanarConfiguration 1, ordered by tag.
std::vector<uint8_t> RgbTiffBytes(const PixelView& view, const TiffOptions& options = {});

// Writes `view` as a TIFF that the program's reader reads back exactly whatever the
// pixels: several strips (when it has two rows or more) whose data lie at the end of the
// file. Returns false when the file cannot be written.
bool WriteRgbTiff(const std::string& path, const PixelView& view);

bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace qvx::test
