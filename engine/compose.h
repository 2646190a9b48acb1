// Placement of the working rectangles into the panorama, and the compose step that every
// correction ends in.
//
// Where each rectangle goes (panorama column X = 1..W, row Y = 1..S, row 1 the bottom;
// rectangle pixel (c, r), c, r = 1..S; W = PanoramaWidth, 2S, or about 1.9 S in the
// two-fisheye build, which has no rectangle 3):
//
//   rectangle 1, left half   c = 1..HalfSize        X = Rect1LeftHalfX + c   Y = r
//   rectangle 1, right half  c = HalfSize+1..S-1    X = c - HalfSize         Y = r
//   rectangle 2              c = 2..S               X = Rect2X + c - 1       Y = Rect2Y + r
//   rectangle 3              c = 2..S               X = Rect3X + c - 1       Y = Rect3Y + r
//
// Pixels of rectangles 2 and 3 are kept only where 1 < X <= W and 1 < Y <= S, so a
// rectangle moved anywhere, however far, writes only inside the panorama. Every placed
// pixel gets the colour offsets added with saturation; nothing else of the panorama
// changes.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

namespace qvx {

// Places the rectangles (3 over 2 where they overlap), blends the seams, stamps
// the logo and repaints the views (RefreshPanoramaView), then refreshes the position
// read-outs of the work view's tools panel. Runs at the real-time priority class and
// returns with the process at the normal class, whatever the class was before.
void ComposePanorama();

// Each rebuilds the colour offsets, then places one rectangle by the table above
// (rectangle 3: nothing in the two-fisheye build).
void PlaceRect1IntoPanorama();
void PlaceRect2IntoPanorama();
void PlaceRect3IntoPanorama();

// The left, right and middle seams in this order (the two-fisheye build has no middle
// seam), then RefreshPanoramaView.
void BlendAllSeams();

// Rebuilds Engine.ColourOffsets from Engine.ColourAdjust: 128 - value per channel, held
// as a signed 16-bit lane (the low 16 bits of the difference).
void UpdateColourOffsets();

// Whether the work images have the sizes that the geometry gives (false before the first
// set and after a failed set-up); placement and the seam blenders do nothing otherwise.
bool WorkImagesMatchGeometry();

// `pixel` with the colour offsets added per byte, each sum clamped to 0..255 (the
// result of signed 16-bit saturating lanes narrowed with unsigned saturation).
uint32_t AddColourOffsets(uint32_t pixel, const int16_t offsets[4]);
// The same for `count` pixels from `src` to `dst` (packed arithmetic where available);
// `src` may be `dst`.
void AddColourOffsetsRow(const uint32_t* src, uint32_t* dst, int64_t count,
                         const int16_t offsets[4]);

// Work on the panorama made ready for one run and then done a row at a time: a call
// writes panorama row y (1..PanoramaHeight) and nothing else, and reads no panorama
// pixel, so rows may run in any order and on any thread, and several passes done row
// by row give what they give one pass after the other.
using PanoramaRowPass = std::function<void(int64_t y)>;

// Runs `pass` over panorama rows first..last (clipped to the picture) on every core.
void RunPanoramaRows(const PanoramaRowPass& pass, int64_t first = 1,
                     int64_t last = std::numeric_limits<int64_t>::max());

}  // namespace qvx
