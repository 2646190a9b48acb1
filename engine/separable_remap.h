// Resampling under a separable mapping: one whose source column depends only on the
// destination column and whose source row only on the destination row (the lens scale,
// the uniform scale, the converter's row stretch).
//
// In:  a RemapJobRecord and the two one-dimensional offset mappings.
// Out: the same destination bytes as RemapRows with the per-pixel mapping
//      (dx, dy) -> (mapX(dx), mapY(dy)), pixel for pixel.
//
// The block's first column, the fraction and the four weights of every destination
// column are computed once (AxisTaps), likewise for every row, with the per-pixel steps'
// own arithmetic. The first pass of the cubic (each block row's sum over its four
// columns) depends only on the source row and the destination column, so it is computed
// once per source row and kept for the destination rows that share it; the second pass
// sums four of those rows by the row weights. Both passes are the sampler's operations
// in its order, so every byte equals SampleCubic4x4Packed's. Where WideVectorsInUse()
// (engine/cubic_sampler.h) both passes take two columns at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "base/rounding.h"
#include "engine/cubic_sampler.h"
#include "engine/remap_core.h"

namespace qvx {

// One axis of a separable mapping. For each destination index (column or row) whose
// block lies inside the source, in increasing order: the index, the block's first source
// index (the rounded point minus 1) and the weights of its four source indices.
struct AxisTaps {
  std::vector<int32_t> Destination;
  std::vector<int32_t> First;
  std::vector<float> Weights;  // four per entry

  int Count() const { return static_cast<int>(Destination.size()); }
  // The entries are the destination indices Destination[0] .. Destination[0] + Count() - 1.
  bool Contiguous() const {
    return Destination.empty() || Destination.back() - Destination.front() + 1 == Count();
  }
};

// The taps of `count` destination indices with centre `centre` over `srcCount` source
// indices with centre `srcCentre`; `map(d)` gives the source offset of the destination
// offset d. The steps are RemapRows' for one coordinate.
template <typename Map>
AxisTaps AxisTapsOf(int count, float centre, float srcCentre, int srcCount, const Map& map) {
  AxisTaps taps;
  const int64_t max_index = int64_t{srcCount} - 3;
  for (int i = 0; i < count; ++i) {
    const float s = srcCentre + map(static_cast<float>(i) - centre);
    const int32_t rounded = RoundToInt(s);
    if (rounded < 1 || rounded > max_index) continue;
    const CubicWeights w = CubicWeightsOf(s - static_cast<float>(rounded));
    taps.Destination.push_back(i);
    taps.First.push_back(rounded - 1);
    taps.Weights.insert(taps.Weights.end(), {w.w0, w.w1, w.w2, w.w3});
  }
  return taps;
}

struct SeparableGrid {
  AxisTaps Columns;
  AxisTaps Rows;
};

template <typename MapX, typename MapY>
SeparableGrid SeparableGridOf(const RemapJobRecord& job, const MapX& mapX, const MapY& mapY) {
  const RemapCentres c = CentresOf(job);
  return {AxisTapsOf(job.DstWidth, c.cx, c.sx0, job.SrcWidth, mapX),
          AxisTapsOf(job.DstHeight, c.cy, c.sy0, job.SrcHeight, mapY)};
}

// Mode 4's grid: both offsets scaled by job.Scale.
SeparableGrid UniformScaleGrid(const RemapJobRecord& job);

// Resamples destination rows y0..y1-1 of `job` by `grid` (made for this job's sizes),
// over every core.
void RemapSeparableRows(const RemapJobRecord& job, const SeparableGrid& grid, int y0, int y1);

}  // namespace qvx
