// The 4 x 4 cubic (Lagrange) sampling core shared by the stitcher's resampler and the
// logo converter.
//
// In:  four source rows (each pointing at the first column of a 4 x 4 block of
//      PixelImage cells) and the fractions tx, ty (in -0.5..0.5) of the sample point
//      from the block's second column and row.
// Out: the blue, green and red bytes of one destination cell; its fourth byte is left
//      as it was.
//
// All arithmetic is 32-bit float in a fixed order, so a pixel's value never depends on
// which thread computes it. The tables must be built by InitResampleTables before the
// first sample (the resampler rebuilds them at the start of every run).
#pragma once

#include <cassert>
#include <cstdint>

#include "base/rounding.h"

namespace qvx {

// The byte-to-float table (entry i = i for 0..255; room for 1025 entries) and the clamp
// table (entry 0 = 0, entry i = min(255, round(i / 16 + 0.5)) for 1..4095, entry 4096 = 0).
struct ResampleTables {
  float ByteToFloat[1025];
  int32_t Clamp[4097];
};

extern ResampleTables SamplerTables;

void InitResampleTables();

// The weights of the four block columns (or rows) for a fraction t: the cubic Lagrange
// basis for the points -1, 0, 1, 2, with 1/6 and 1/3 taken as 0.16667 and 0.33333.
struct CubicWeights {
  float w0, w1, w2, w3;
};

inline CubicWeights CubicWeightsOf(float t) {
  return {((-0.16667f * t + 0.5f) * t - 0.33333f) * t, ((0.5f * t - 1.0f) * t - 0.5f) * t + 1.0f,
          ((1.0f - t) * t * 0.5f + 1.0f) * t, (t * t - 1.0f) * t * 0.16667f};
}

// A channel value rounded (halves to even) and limited to 0..255 through the clamp table.
inline uint32_t ClampedChannel(float v) {
  const int32_t n = RoundToInt(v);
  if (n <= 0) return 0;
  if (n >= 256) return 255;
  return static_cast<uint32_t>(SamplerTables.Clamp[16 * n - 1]);
}

inline void SampleCubic4x4(uint32_t* destination, const uint32_t* const block[4], float tx,
                           float ty) {
  assert(SamplerTables.Clamp[4095] == 255 && "SampleCubic4x4: call InitResampleTables first");
  const CubicWeights wx = CubicWeightsOf(tx);
  const CubicWeights wy = CubicWeightsOf(ty);
  const float* byte = SamplerTables.ByteToFloat;
  float row_sum[4][3];
  for (int j = 0; j < 4; ++j) {
    const uint32_t* p = block[j];
    for (int ch = 0; ch < 3; ++ch) {
      const int shift = 8 * ch;
      float r = wx.w0 * byte[(p[0] >> shift) & 255];
      r = r + wx.w1 * byte[(p[1] >> shift) & 255];
      r = r + wx.w2 * byte[(p[2] >> shift) & 255];
      r = r + wx.w3 * byte[(p[3] >> shift) & 255];
      row_sum[j][ch] = r;
    }
  }
  uint32_t cell = *destination & 0xFF000000u;
  for (int ch = 0; ch < 3; ++ch) {
    float v = wy.w0 * row_sum[0][ch];
    v = v + wy.w1 * row_sum[1][ch];
    v = v + wy.w2 * row_sum[2][ch];
    v = v + wy.w3 * row_sum[3][ch];
    cell |= ClampedChannel(v) << (8 * ch);
  }
  *destination = cell;
}

}  // namespace qvx
