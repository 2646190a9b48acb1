#include "base/pixel_image.h"

#include <cstring>

#include <limits>
#include "base/huge_pages.h"

namespace qvx {

// Pictures larger than this many cells are refused: 2^31 cells is 8 GiB.
static constexpr size_t kMaxCells = size_t{1} << 31;

bool PixelImage::Allocate(int width, int height, int spareRows, int lowerBound) {
  assert((lowerBound == 0 || lowerBound == 1) && "PixelImage lower bounds are 0 or 1");
  Release();
  if (width <= 0 || height <= 0 || spareRows < 0) return false;
  const size_t rows = static_cast<size_t>(height) + static_cast<size_t>(spareRows);
  if (rows > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  const size_t cells = static_cast<size_t>(width) * rows;
  if (cells > kMaxCells) return false;
  cells_.reset(static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t))));
  if (!cells_) return false;
  AdviseHugePages(cells_.get(), cells * sizeof(uint32_t));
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
  if (cells_) std::memset(cells_.get(), 0, CellCount() * sizeof(uint32_t));
}

}  // namespace qvx
