#include "engine/compose.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/parallel.h"
#include "engine/host.h"
#include "engine/seams.h"
#include "engine/state.h"
#include "platform/process.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvx {
namespace {

// The tools panel of the work view, whose position read-outs follow every compose.
constexpr int kWorkViewToolsPanel = 2;

// One block of rectangle columns and where it lands: rectangle pixel (c, r) goes to
// panorama (c + dx, r + dy) when that lies in minX..W, minY..H.
struct PlacementSpan {
  int64_t firstCol, lastCol;
  int64_t dx, dy;
  int64_t minX, minY;
};

// A span cut to what lands inside the panorama: rows firstRow..lastRow and columns
// firstCol..lastCol of the rectangle (none when first > last).
struct ClippedSpan {
  int64_t firstRow, lastRow;
  int64_t firstCol, lastCol;
  int64_t dx, dy;
};

ClippedSpan Clip(const PlacementSpan& span) {
  const int64_t s = Engine.FisheyeSize;
  return {std::max<int64_t>(1, span.minY - span.dy),
          std::min<int64_t>(s, Engine.PanoramaHeight - span.dy),
          std::max(span.firstCol, span.minX - span.dx),
          std::min<int64_t>(span.lastCol, Engine.PanoramaWidth - span.dx),
          span.dx,
          span.dy};
}

// The placement of rectangle k (1..3) by the table in compose.h, made ready for a run.
PanoramaRowPass PreparePlacement(int k) {
  UpdateColourOffsets();
  // The two-fisheye build places no third rectangle.
  if (k > RectangleCount() || !WorkImagesMatchGeometry()) return [](int64_t) {};
  const int64_t s = Engine.FisheyeSize;
  std::vector<ClippedSpan> spans;
  if (k == 1) {
    const int64_t half = Engine.HalfSize;
    spans.push_back(Clip({1, half, Engine.Rect1LeftHalfX, 0, 1, 1}));
    spans.push_back(Clip({half + 1, s - 1, -half, 0, 1, 1}));
  } else {
    // Rectangles 2 and 3: columns 2..S, kept where 1 < X <= W and 1 < Y <= H.
    const int32_t x = k == 2 ? Engine.Rect2X : Engine.Rect3X;
    const int32_t y = k == 2 ? Engine.Rect2Y : Engine.Rect3Y;
    spans.push_back(Clip({2, s, int64_t{x} - 1, y, 2, 2}));
  }
  std::erase_if(
      spans, [](const ClippedSpan& c) { return c.firstRow > c.lastRow || c.firstCol > c.lastCol; });
  int16_t offsets[4];
  std::copy(std::begin(Engine.ColourOffsets), std::end(Engine.ColourOffsets), offsets);
  const uint32_t* src = WorkRectOf(k).FirstPixel();
  uint32_t* dst = Engine.Panorama.FirstPixel();
  const int64_t w = Engine.PanoramaWidth;
  return [spans, offsets, src, dst, s, w](int64_t y) {
    for (const ClippedSpan& span : spans) {
      const int64_t r = y - span.dy;
      if (r < span.firstRow || r > span.lastRow) continue;
      AddColourOffsetsRow(src + (r - 1) * s + (span.firstCol - 1),
                          dst + (y - 1) * w + (span.firstCol + span.dx - 1),
                          span.lastCol - span.firstCol + 1, offsets);
    }
  };
}

}  // namespace

bool WorkImagesMatchGeometry() {
  const int32_t s = Engine.FisheyeSize;
  if (s <= 0 || Engine.PanoramaHeight != s || Engine.PanoramaWidth <= 0) return false;
  for (const PixelImage& rect : Engine.WorkRect) {
    if (rect.Width() != s || rect.Height() != s) return false;
  }
  for (const PixelImage* image : {&Engine.Panorama, &Engine.ImpositionMask}) {
    if (image->Width() != Engine.PanoramaWidth || image->Height() != s) return false;
  }
  return true;
}

uint32_t AddColourOffsets(uint32_t pixel, const int16_t offsets[4]) {
  uint32_t out = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const int value = static_cast<int>((pixel >> (8 * lane)) & 0xFF) + offsets[lane];
    out |= static_cast<uint32_t>(std::clamp(value, 0, 255)) << (8 * lane);
  }
  return out;
}

void AddColourOffsetsRow(const uint32_t* src, uint32_t* dst, int64_t count,
                         const int16_t offsets[4]) {
  int64_t i = 0;
#if defined(__SSE2__)
  // Two pixels per 128-bit half: bytes widened to 16-bit lanes, offsets added with signed
  // saturation, narrowed back with unsigned saturation.
  const __m128i add = _mm_setr_epi16(offsets[0], offsets[1], offsets[2], offsets[3], offsets[0],
                                     offsets[1], offsets[2], offsets[3]);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i lo = _mm_adds_epi16(_mm_unpacklo_epi8(v, zero), add);
    const __m128i hi = _mm_adds_epi16(_mm_unpackhi_epi8(v, zero), add);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < count; ++i)
    dst[i] = AddColourOffsets(src[i], offsets);
}

void RunPanoramaRows(const PanoramaRowPass& pass, int64_t first, int64_t last) {
  first = std::max<int64_t>(first, 1);
  last = std::min<int64_t>(last, Engine.PanoramaHeight);
  if (first > last) return;
  ParallelBands(static_cast<int>(last - first + 1), [&](int begin, int end) {
    for (int64_t y = first + begin; y < first + end; ++y)
      pass(y);
  });
}

// 128 - adjust, held to -255..255: the tools panel's page steps leave ColourAdjust
// unbounded, and an offset beyond 255 saturates every byte just as 255 does, so the
// pixels are those of the unclamped arithmetic while the value fits the 16-bit lane.
int16_t ColourOffsetOf(int32_t adjust) {
  const int64_t offset = 128 - static_cast<int64_t>(adjust);
  return static_cast<int16_t>(std::clamp<int64_t>(offset, -255, 255));
}

void UpdateColourOffsets() {
  // ColourAdjust is red, green, blue; the lanes are in pixel byte order.
  Engine.ColourOffsets[0] = ColourOffsetOf(Engine.ColourAdjust[2]);
  Engine.ColourOffsets[1] = ColourOffsetOf(Engine.ColourAdjust[1]);
  Engine.ColourOffsets[2] = ColourOffsetOf(Engine.ColourAdjust[0]);
  Engine.ColourOffsets[3] = 0;
}

void PlaceRect1IntoPanorama() {
  RunPanoramaRows(PreparePlacement(1));
}
void PlaceRect2IntoPanorama() {
  RunPanoramaRows(PreparePlacement(2));
}
void PlaceRect3IntoPanorama() {
  RunPanoramaRows(PreparePlacement(3));
}

void BlendAllSeams() {
  const PanoramaRowPass seams[] = {PrepareSeam(Seam::Left), PrepareSeam(Seam::Right),
                                   PrepareSeam(Seam::Middle)};
  RunPanoramaRows([&](int64_t y) {
    for (const PanoramaRowPass& seam : seams)
      seam(y);
  });
  TheHost().RefreshPanoramaView();
}

void ComposePanorama() {
  platform::SetProcessPriority(platform::PriorityClass::RealTime);
  // The placements and seams in their order, done in one sweep over the rows (each pass
  // writes only the row it is given, so the result is that of one pass after another).
  const PanoramaRowPass passes[] = {PreparePlacement(1),      PreparePlacement(2),
                                    PreparePlacement(3),      PrepareSeam(Seam::Left),
                                    PrepareSeam(Seam::Right), PrepareSeam(Seam::Middle)};
  RunPanoramaRows([&](int64_t y) {
    for (const PanoramaRowPass& pass : passes)
      pass(y);
  });
  TheHost().RefreshPanoramaView();  // the end of the seams step
  TheHost().ShowAreaPosition(kWorkViewToolsPanel);
  platform::SetProcessPriority(platform::PriorityClass::Normal);
}

}  // namespace qvx
