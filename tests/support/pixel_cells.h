// The cells of a picture as a vector, for comparing whole pictures in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "base/pixel_image.h"

namespace qvx::test {

// Every cell of the allocation, spare rows included (none for an empty image).
inline std::vector<uint32_t> Cells(const PixelImage& image) {
  if (image.Empty()) return {};
  return {image.FirstPixel(), image.FirstPixel() + image.CellCount()};
}

}  // namespace qvx::test
