// The 4 x 4 cubic (Lagrange) sampling core shared by the stitcher's resampler and the
// logo converter.
//
// In:  four source rows (each pointing at the first column of a 4 x 4 block of
//      PixelImage cells) and the fractions tx, ty (in -0.5..0.5) of the sample point
//      from the block's second column and row.
// Out: the blue, green and red bytes of one destination cell; its fourth byte is left
//      as it was.
//
// All arithmetic is 32-bit float in a fixed order: each row's sum over the columns is
// built up column 0 to 3, then the sum over the rows likewise, and the result is rounded
// (halves to even) and limited to 0..255. SampleCubic4x4 is the reference form, through
// the byte-to-float and clamp tables (InitResampleTables must have built them);
// SampleCubic4x4Packed computes the three channels side by side in one SSE register and
// gives the same bytes; SampleCubicTaps runs it over a list of pixels, two at a time in
// 256-bit registers where the processor has AVX2. A pixel's value never depends on which
// thread computes it, nor on which form.
#pragma once

#include <immintrin.h>

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "base/rounding.h"
#include "base/wide_vectors.h"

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

// One block row of the packed sample: the four pixels at `pixels`, blue, green, red and
// the fourth byte in the lanes, summed by the column weights w0..w3 (each in every lane)
// in the sampler's order. The separable resampler's first pass runs this same sum.
inline __m128 WeightedBlockRow(const uint32_t* pixels, __m128 w0, __m128 w1, __m128 w2, __m128 w3) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  const __m128i words_lo = _mm_unpacklo_epi8(bytes, zero);
  const __m128i words_hi = _mm_unpackhi_epi8(bytes, zero);
  const __m128 p0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words_lo, zero));
  const __m128 p1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(words_lo, zero));
  const __m128 p2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words_hi, zero));
  const __m128 p3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(words_hi, zero));
  __m128 r = _mm_mul_ps(w0, p0);
  r = _mm_add_ps(r, _mm_mul_ps(w1, p1));
  r = _mm_add_ps(r, _mm_mul_ps(w2, p2));
  r = _mm_add_ps(r, _mm_mul_ps(w3, p3));
  return r;
}

// The same sample with blue, green, red (and the unused fourth byte) in the four lanes
// of one register: lane by lane the very operations of SampleCubic4x4, so the same bytes.
// Needs no tables.
inline void SampleCubic4x4Packed(uint32_t* destination, const uint32_t* const block[4], float tx,
                                 float ty) {
  const CubicWeights wx = CubicWeightsOf(tx);
  const CubicWeights wy = CubicWeightsOf(ty);
  const __m128 x0 = _mm_set1_ps(wx.w0), x1 = _mm_set1_ps(wx.w1);
  const __m128 x2 = _mm_set1_ps(wx.w2), x3 = _mm_set1_ps(wx.w3);
  const __m128i zero = _mm_setzero_si128();
  __m128 row_sum[4];
  for (int j = 0; j < 4; ++j)
    row_sum[j] = WeightedBlockRow(block[j], x0, x1, x2, x3);
  __m128 v = _mm_mul_ps(_mm_set1_ps(wy.w0), row_sum[0]);
  v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(wy.w1), row_sum[1]));
  v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(wy.w2), row_sum[2]));
  v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(wy.w3), row_sum[3]));
  // Rounded to nearest (halves to even), then saturated to 0..255 through 16 bits.
  const __m128i n = _mm_cvtps_epi32(v);
  const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(n, zero), zero);
  const uint32_t bgr = static_cast<uint32_t>(_mm_cvtsi128_si32(packed)) & 0x00FFFFFFu;
  *destination = (*destination & 0xFF000000u) | bgr;
}

// CubicWeightsOf for the eight fractions in the lanes of t: lane by lane the same
// operations in the same order, so the same weights bit for bit. Needs AVX2.
struct CubicWeightLanes8 {
  __m256 w0, w1, w2, w3;
};

__attribute__((target("avx2"))) inline CubicWeightLanes8 CubicWeightsOfLanes(__m256 t) {
  const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
  const __m256 sixth = _mm256_set1_ps(0.16667f), third = _mm256_set1_ps(0.33333f);
  const __m256 minus_sixth = _mm256_set1_ps(-0.16667f);
  CubicWeightLanes8 w;
  w.w0 = _mm256_mul_ps(
      _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(minus_sixth, t), half), t), third),
      t);
  w.w1 = _mm256_add_ps(
      _mm256_mul_ps(
          _mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(half, t), one), t), half), t),
      one);
  w.w2 = _mm256_mul_ps(
      _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(one, t), t), half), one), t);
  w.w3 = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(t, t), one), t), sixth);
  return w;
}

// One destination pixel to sample: the first cell of its 4 x 4 block (the block's rows
// lie a source stride apart), the destination cell and the fractions.
struct CubicTap {
  const uint32_t* Block;
  uint32_t* Cell;
  float Tx, Ty;
};

// Samples taps[0..count-1] in order, each as SampleCubic4x4Packed with the block's rows
// `srcStride` bytes apart, so the same bytes in either form.
void SampleCubicTaps(const CubicTap* taps, int count, ptrdiff_t srcStride);

// Where the processor has AVX2 (base/wide_vectors.h) the run kernels (SampleCubicTaps and
// the separable passes) work on two pixels at once in 256-bit registers, each 128-bit half
// doing the 128-bit form's operations on its own pixel.

}  // namespace qvx
