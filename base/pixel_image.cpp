#include "base/pixel_image.h"

#include <cstring>

#include <algorithm>
#include <limits>

#include "base/huge_pages.h"
#include "base/parallel.h"

namespace qvx {

// Pictures larger than this many cells are refused: 2^31 cells is 8 GiB.
static constexpr size_t kMaxCells = size_t{1} << 31;

namespace {

// Zeroes `cells` cells in bands on every core.
void ZeroCells(uint32_t* first, size_t cells) {
  constexpr size_t kChunkCells = size_t{1} << 16;  // 256 KiB
  const size_t chunks = (cells + kChunkCells - 1) / kChunkCells;
  ParallelBands(static_cast<int>(chunks), [&](int begin, int end) {
    const size_t from = static_cast<size_t>(begin) * kChunkCells;
    const size_t to = std::min(static_cast<size_t>(end) * kChunkCells, cells);
    std::memset(first + from, 0, (to - from) * sizeof(uint32_t));
  });
}

}  // namespace

bool PixelImage::Allocate(int width, int height, int spareRows, int lowerBound) {
  assert((lowerBound == 0 || lowerBound == 1) && "PixelImage lower bounds are 0 or 1");
  const size_t held = CellCount();
  width_ = height_ = spare_rows_ = 0;
  const size_t rows = static_cast<size_t>(height) + static_cast<size_t>(spareRows);
  const bool sizeOk = width > 0 && height > 0 && spareRows >= 0 &&
                      rows <= static_cast<size_t>(std::numeric_limits<int>::max()) &&
                      static_cast<size_t>(width) * rows <= kMaxCells;
  if (!sizeOk) {
    Release();
    return false;
  }
  const size_t cells = static_cast<size_t>(width) * rows;
  if (!cells_ || held != cells) {
    Release();
    cells_.reset(static_cast<uint32_t*>(AllocateLargeBlock(cells * sizeof(uint32_t))));
    if (!cells_) return false;
  }
  ZeroCells(cells_.get(), cells);
  width_ = width;
  height_ = height;
  spare_rows_ = spareRows;
  lower_bound_ = lowerBound;
  return true;
}

void PixelImage::Release() {
  cells_.reset();
  width_ = height_ = spare_rows_ = 0;
}

void PixelImage::Clear() {
  if (cells_) ZeroCells(cells_.get(), CellCount());
}

}  // namespace qvx
