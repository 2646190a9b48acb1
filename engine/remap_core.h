// The resampling core that the stitcher's RemapImage and the logo converter's resampler
// share: the call record, the per-pixel steps over rows of a destination, and the mode-4
// uniform scale. It holds no program-wide state, so the converter links it (library
// qvx_resampler) without the engine.
//
// In:  a RemapJobRecord and a row mapper that gives each destination pixel's source
//      offset from the source centre.
// Out: destination pixels (x, y) whose 4 x 4 source block around the mapped point lies
//      inside the source get the cubic sample (SampleCubic4x4Packed); all others keep
//      what they held.
//
// The centres are width / 2 - 0.5 and height / 2 - 0.5 of destination and source, as
// 32-bit floats. The source point is rounded (halves to even) to the block's second
// column and row; the fractions are what is left, in -0.5..0.5. A pixel's result never
// depends on how the rows are split over the cores.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/parallel.h"
#include "base/rounding.h"
#include "engine/cubic_sampler.h"

namespace qvx {

// The call record of a resampling run. Strides are in bytes; the pixel addresses are the
// first pixel (column 0 of row 0) of each picture. The resamplers only read it. Source
// and destination must not overlap.
struct RemapJobRecord {
  int32_t DstWidth = 0;
  int32_t DstHeight = 0;
  int32_t DstStride = 0;
  uint32_t* DstPixels = nullptr;
  int32_t SrcWidth = 0;
  int32_t SrcHeight = 0;
  int32_t SrcStride = 0;
  const uint32_t* SrcPixels = nullptr;
  float Scale = 0.0f;
};

// A source offset from the source centre, in pixels.
struct SourceOffset {
  float ox;
  float oy;
};

// The destination centre (cx, cy) and the source centre (sx0, sy0) of a job.
struct RemapCentres {
  float cx, cy, sx0, sy0;
};
inline RemapCentres CentresOf(const RemapJobRecord& job) {
  return {static_cast<float>(job.DstWidth) / 2.0f - 0.5f,
          static_cast<float>(job.DstHeight) / 2.0f - 0.5f,
          static_cast<float>(job.SrcWidth) / 2.0f - 0.5f,
          static_cast<float>(job.SrcHeight) / 2.0f - 0.5f};
}

// Mode 4: scaled by `scale` (RemapJob.Scale).
inline SourceOffset MapUniformScale(float dx, float dy, float scale) {
  return {dx * scale, dy * scale};
}

template <typename T>
T* CellAt(T* first, ptrdiff_t strideBytes, ptrdiff_t row, ptrdiff_t col) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(first) + row * strideBytes) + col;
}

// Resamples destination rows y0..y1-1. `mapRow(y, visit)` calls visit(x, offset) once
// for every column x of row y with the source offset of pixel (x, y). The pixels whose
// block lies inside the source are gathered as taps, in the order visited, and sampled a
// run at a time by SampleCubicTaps.
template <typename MapRow>
void RemapRows(const RemapJobRecord& job, float sx0, float sy0, int y0, int y1,
               const MapRow& mapRow) {
  constexpr int kTapRun = 256;
  CubicTap taps[kTapRun];
  int count = 0;
  const int64_t max_ix = int64_t{job.SrcWidth} - 3;
  const int64_t max_iy = int64_t{job.SrcHeight} - 3;
  for (int y = y0; y < y1; ++y) {
    uint32_t* dst_row = CellAt(job.DstPixels, job.DstStride, y, 0);
    mapRow(y, [&](int x, SourceOffset o) {
      const float sx = sx0 + o.ox;
      const float sy = sy0 + o.oy;
      const int32_t ix = RoundToInt(sx);
      const int32_t iy = RoundToInt(sy);
      // The block is columns ix-1..ix+2 and rows iy-1..iy+2; one outside the source
      // leaves the destination pixel as it was.
      if (ix < 1 || iy < 1 || ix > max_ix || iy > max_iy) return;
      taps[count] = {CellAt(job.SrcPixels, job.SrcStride, iy - 1, ix - 1), dst_row + x,
                     sx - static_cast<float>(ix), sy - static_cast<float>(iy)};
      if (++count == kTapRun) {
        SampleCubicTaps(taps, count, job.SrcStride);
        count = 0;
      }
    });
  }
  SampleCubicTaps(taps, count, job.SrcStride);
}

// Runs rows y0..y1-1 in bands over every core.
template <typename MapRow>
void RemapRowsParallel(const RemapJobRecord& job, float sx0, float sy0, int y0, int y1,
                       const MapRow& mapRow) {
  const int min_rows = std::max(1, 256 / std::max(1, job.DstWidth));
  ParallelBands(
      y1 - y0, [&](int b, int e) { RemapRows(job, sx0, sy0, y0 + b, y0 + e, mapRow); }, min_rows);
}

// A row mapper from a per-pixel mapping of the offsets (dx, dy) = (x - cx, y - cy).
template <typename Map>
auto EachColumn(const RemapJobRecord& job, float cx, float cy, const Map& map) {
  return [&job, cx, cy, &map](int y, const auto& visit) {
    const float dy = static_cast<float>(y) - cy;
    for (int x = 0; x < job.DstWidth; ++x)
      visit(x, map(static_cast<float>(x) - cx, dy));
  };
}

// Mode 4 (MapUniformScale by job.Scale) over destination rows y0..y1-1, over every core,
// without progress or message pumping: the stitcher's logo scaling and the converter's
// mode 4 are this one function.
void RemapUniformScaleRows(const RemapJobRecord& job, int y0, int y1);

}  // namespace qvx
