/*
 * Obtains, reuses, zeroes and frees the block behind a picture; the dimensions are set only once a
 * block is held, so a failed allocation leaves them at 0.
 */
#include "base/pixel_image.h"

#include <cstring>

#include <limits>

#include "base/huge_pages.h"

namespace qvx {

// Pictures larger than this many cells are refused: 2^31 cells is 8 GiB.
static constexpr size_t kMaxCells = size_t{1} << 31;

void PixelBlockDeleter::operator()(uint32_t* p) const {
  FreeZeroedBlock(p, bytes);
}

bool PixelImage::Allocate(int width, int height, int spareRows, int lowerBound) {
  assert((lowerBound == 0 || lowerBound == 1) && "PixelImage lower bounds are 0 or 1");
  // Taken before the dimensions are zeroed: CellCount() multiplies them, and a later call would
  // give 0 and prevent reuse.
  const size_t held = CellCount();
  width_ = height_ = spare_rows_ = 0;
  const size_t rows = static_cast<size_t>(height) + static_cast<size_t>(spareRows);
  // With rows capped at INT_MAX the 64-bit product cannot wrap; 65536 x 32768 is exactly 2^31
  // cells and still passes.
  const bool sizeOk = width > 0 && height > 0 && spareRows >= 0 &&
                      rows <= static_cast<size_t>(std::numeric_limits<int>::max()) &&
                      static_cast<size_t>(width) * rows <= kMaxCells;
  if (!sizeOk) {
    Release();
    return false;
  }
  const size_t cells = static_cast<size_t>(width) * rows;
  // Only the total counts: 3000 x 4000 after 4000 x 3000 keeps the block.
  if (!cells_ || held != cells) {
    Release();
    const size_t bytes = cells * sizeof(uint32_t);
    cells_ = {static_cast<uint32_t*>(AllocateZeroedBlock(bytes)), PixelBlockDeleter{bytes}};
    if (!cells_) return false;
  } else {
    ZeroTouchedPages(cells_.get(), cells * sizeof(uint32_t));
  }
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
  // A moved-from image has no block but keeps its old dimensions, so the pointer is tested, not
  // the count.
  if (cells_) ZeroTouchedPages(cells_.get(), CellCount() * sizeof(uint32_t));
}

}  // namespace qvx
