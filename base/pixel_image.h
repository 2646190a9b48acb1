// PixelImage: the one owning picture type of the program.
//
// Rules every picture follows, stated once here:
// - 32-bit cells read as little-endian 0x00RRGGBB: in memory blue, green, red and a
//   fourth byte that carries no colour (0 on allocation, carried along by whole-cell copies).
// - Indexed (column, row), the column varying fastest; a row is exactly `Width()` cells,
//   no padding, so the stride in bytes is 4 x width.
// - Rows are bottom-up: the lowest row index is the bottom row of the picture.
// - The lower bound of both indices is 0 or 1 (the decoded picture uses 0, the work
//   images 1). `At(col, row)` takes indices from the lower bound; `FirstPixel()` is the
//   cell (lower bound, lower bound), from which pixel loops address 0-based (c, r) as
//   FirstPixel() + r x width + c.
// - Spare rows above the picture are part of the allocation, never of the picture; they
//   are zero unless a loop runs past the top, which makes reading one row past the top
//   harmless.
// - Allocation zero-fills. It can fail (huge sizes, out of memory): `Allocate` then
//   returns false and leaves an empty image, never a half-made one. A large picture sits on
//   huge pages where the system gives them, and its pages come when first written, by the
//   threads that write it. An image allocated again at the same number of cells keeps its
//   block (no fresh pages to fault in) and is zeroed again on every core.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace qvx {

// A non-owning view of a block of pixels: `stride` is in cells (not bytes).
struct PixelView {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;

  uint32_t* Row(int r) const { return pixels + r * stride; }
  uint32_t& At(int c, int r) const { return pixels[r * stride + c]; }
};

// Releases a pixel block of `bytes` bytes as it was allocated.
struct PixelBlockDeleter {
  size_t bytes = 0;
  void operator()(uint32_t* p) const;
};

class PixelImage {
 public:
  PixelImage() = default;
  PixelImage(const PixelImage&) = delete;
  PixelImage& operator=(const PixelImage&) = delete;
  PixelImage(PixelImage&&) = default;
  PixelImage& operator=(PixelImage&&) = default;

  // Discards the old content and allocates width x (height + spareRows) zeroed cells,
  // reusing the block when it has that many cells already. Returns false (and leaves the
  // image empty) when the size is not positive, overflows, or the memory cannot be obtained.
  bool Allocate(int width, int height, int spareRows, int lowerBound);
  void Release();
  // Sets every cell, spare rows included, to 0.
  void Clear();

  bool Empty() const { return cells_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int SpareRows() const { return spare_rows_; }
  int TotalRows() const { return height_ + spare_rows_; }
  int LowerBound() const { return lower_bound_; }
  size_t CellCount() const { return static_cast<size_t>(width_) * TotalRows(); }
  int StrideBytes() const { return 4 * width_; }

  uint32_t* FirstPixel() { return cells_.get(); }
  const uint32_t* FirstPixel() const { return cells_.get(); }
  uint32_t* Row(int row) { return cells_.get() + Offset(lower_bound_, row); }
  const uint32_t* Row(int row) const { return cells_.get() + Offset(lower_bound_, row); }
  uint32_t& At(int col, int row) { return cells_[Offset(col, row)]; }
  uint32_t At(int col, int row) const { return cells_[Offset(col, row)]; }

  // The picture rows (spare rows excluded) as a view, 0-based.
  PixelView View() { return {cells_.get(), width_, height_, width_}; }

 private:
  size_t Offset(int col, int row) const {
    assert(col >= lower_bound_ && col < lower_bound_ + width_ &&
           "PixelImage::At: column outside the image; check the lower bound (0 or 1)");
    assert(row >= lower_bound_ && row < lower_bound_ + TotalRows() &&
           "PixelImage::At: row outside the image and its spare rows");
    return static_cast<size_t>(row - lower_bound_) * width_ + (col - lower_bound_);
  }

  std::unique_ptr<uint32_t[], PixelBlockDeleter> cells_;
  int width_ = 0;
  int height_ = 0;
  int spare_rows_ = 0;
  int lower_bound_ = 0;
};

}  // namespace qvx
