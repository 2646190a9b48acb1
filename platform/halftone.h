// Halftone stretching: a block of pixels drawn at another size, each screen pixel the
// average of the picture area it covers.
//
// In: a block of 0x00RRGGBB cells (bottom-up or top-down rows, any stride), the
// rectangle it is stretched onto (which may be far larger than the screen, as a zoomed
// panorama is) and the part of that rectangle that is visible. Out: the visible part
// only, as top-down 0x00RRGGBB rows. Nothing outside the visible part is computed, so
// painting a 12000 x 6000 panorama costs what the window shows.
//
// Each axis is resampled on its own: where the picture shrinks, a screen pixel takes
// the area average of the source pixels under it (partly covered pixels weighted by
// their share); where it grows, it interpolates linearly between the two nearest source
// pixels. Weights are fixed point (8 bits down the rows, 12 across) summing to exactly one, so a
// constant picture stays constant. A 1:1 stretch copies the pixels unchanged. Rows are split into
// bands over all cores; the result does not depend on the number of workers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvx::platform {

struct PixelBlock {
  const uint32_t* pixels = nullptr;  // the first cell of the first stored row
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;  // cells from one stored row to the next
  bool bottomUp = true;  // the first stored row is the bottom row of the picture

  // The cell at column x of row y counted from the top of the picture.
  const uint32_t* TopRow(int y) const { return pixels + (bottomUp ? height - 1 - y : y) * stride; }
};

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Stretches `source` onto `dest` and writes the pixels of `visible` (in the same
// coordinates as `dest`; clipped to it) to `out`, top row first, `outStride` cells per
// row. Returns the part actually written (empty when nothing of `dest` is visible).
PixelRect StretchHalftone(const PixelBlock& source, PixelRect dest, PixelRect visible,
                          uint32_t* out, ptrdiff_t outStride);

// The visible part of `dest` that StretchHalftone writes.
PixelRect VisiblePart(PixelRect dest, PixelRect visible);

}  // namespace qvx::platform
