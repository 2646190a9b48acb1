#include "engine/cubic_sampler.h"

#include <immintrin.h>

#include "base/rounding.h"

namespace qvx {

ResampleTables SamplerTables;

void InitResampleTables() {
  for (int i = 0; i < 1025; ++i)
    SamplerTables.ByteToFloat[i] = i < 256 ? static_cast<float>(i) : 0.0f;
  SamplerTables.Clamp[0] = 0;
  for (int i = 1; i <= 4095; ++i) {
    const double v = i / 16.0;
    SamplerTables.Clamp[i] = v > 255.0 ? 255 : RoundToInt(v + 0.5);
  }
  SamplerTables.Clamp[4096] = 0;
}

namespace {

bool ProcessorHasAvx2() {
  __builtin_cpu_init();  // this may run before the run-time library's own start-up
  return __builtin_cpu_supports("avx2");
}

bool WideVectors = ProcessorHasAvx2();

const uint32_t* RowBelow(const uint32_t* cell, ptrdiff_t strideBytes, int rows) {
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(cell) +
                                           rows * strideBytes);
}

void SampleCubicTapsNarrow(const CubicTap* taps, int count, ptrdiff_t srcStride) {
  for (int k = 0; k < count; ++k) {
    const CubicTap& tap = taps[k];
    const uint32_t* const block[4] = {tap.Block, RowBelow(tap.Block, srcStride, 1),
                                      RowBelow(tap.Block, srcStride, 2),
                                      RowBelow(tap.Block, srcStride, 3)};
    SampleCubic4x4Packed(tap.Cell, block, tap.Tx, tap.Ty);
  }
}

// CubicWeightsOf for the four fractions in the lanes of t, lane by lane the same
// operations in the same order.
struct CubicWeightLanes {
  __m128 w0, w1, w2, w3;
};

inline CubicWeightLanes CubicWeightsOfLanes(__m128 t) {
  const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
  const __m128 sixth = _mm_set1_ps(0.16667f), third = _mm_set1_ps(0.33333f);
  CubicWeightLanes w;
  w.w0 = _mm_mul_ps(
      _mm_sub_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(-0.16667f), t), half), t), third), t);
  w.w1 = _mm_add_ps(
      _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(half, t), one), t), half), t), one);
  w.w2 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, t), t), half), one), t);
  w.w3 = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(t, t), one), t), sixth);
  return w;
}

// Block row j of taps a (low half) and b (high half), summed by the column weights x0..x3
// (each broadcast within its half): WeightedBlockRow on each half.
__attribute__((target("avx2"))) inline __m256 WeightedBlockRowPair(const uint32_t* a,
                                                                   const uint32_t* b, __m256 x0,
                                                                   __m256 x1, __m256 x2,
                                                                   __m256 x3) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i bytes = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
  const __m256i words_lo = _mm256_unpacklo_epi8(bytes, zero);
  const __m256i words_hi = _mm256_unpackhi_epi8(bytes, zero);
  const __m256 p0 = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(words_lo, zero));
  const __m256 p1 = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(words_lo, zero));
  const __m256 p2 = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(words_hi, zero));
  const __m256 p3 = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(words_hi, zero));
  __m256 r = _mm256_mul_ps(x0, p0);
  r = _mm256_add_ps(r, _mm256_mul_ps(x1, p1));
  r = _mm256_add_ps(r, _mm256_mul_ps(x2, p2));
  r = _mm256_add_ps(r, _mm256_mul_ps(x3, p3));
  return r;
}

// (v0, v1, v2, v3) as (v0, v1, v2, v3, v2, v3, v0, v1): lane 0 of the low half and lane
// 0 of the high half hold v0 and v2, lanes 1 hold v1 and v3.
__attribute__((target("avx2"))) inline __m256 CrossedHalves(__m128 v) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(v), _mm_shuffle_ps(v, v, 0x4E), 1);
}

// Two taps at a time: the fractions (tx, ty) of both give the weights in one register,
// and each 128-bit half runs SampleCubic4x4Packed's sums, rounding and saturation on its
// tap. An odd last tap takes the 128-bit form.
__attribute__((target("avx2"))) void SampleCubicTapsWide(const CubicTap* taps, int count,
                                                         ptrdiff_t srcStride) {
  int k = 0;
  for (; k + 2 <= count; k += 2) {
    const CubicTap& a = taps[k];
    const CubicTap& b = taps[k + 1];
    // Lanes 0 of the crossed weights: the column weights of the first tap (low half) and
    // the second (high half); lanes 1: the row weights.
    const CubicWeightLanes w = CubicWeightsOfLanes(_mm_setr_ps(a.Tx, a.Ty, b.Tx, b.Ty));
    const __m256 c0 = CrossedHalves(w.w0), c1 = CrossedHalves(w.w1);
    const __m256 c2 = CrossedHalves(w.w2), c3 = CrossedHalves(w.w3);
    const __m256 x0 = _mm256_shuffle_ps(c0, c0, 0x00), x1 = _mm256_shuffle_ps(c1, c1, 0x00);
    const __m256 x2 = _mm256_shuffle_ps(c2, c2, 0x00), x3 = _mm256_shuffle_ps(c3, c3, 0x00);
    __m256 row_sum[4];
    for (int j = 0; j < 4; ++j) {
      row_sum[j] = WeightedBlockRowPair(RowBelow(a.Block, srcStride, j),
                                        RowBelow(b.Block, srcStride, j), x0, x1, x2, x3);
    }
    __m256 v = _mm256_mul_ps(_mm256_shuffle_ps(c0, c0, 0x55), row_sum[0]);
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_shuffle_ps(c1, c1, 0x55), row_sum[1]));
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_shuffle_ps(c2, c2, 0x55), row_sum[2]));
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_shuffle_ps(c3, c3, 0x55), row_sum[3]));
    // Rounded to nearest (halves to even), then saturated to 0..255 through 16 bits: the
    // first tap's bytes in bytes 0..3, the second's in 4..7.
    const __m256i n = _mm256_cvtps_epi32(v);
    const __m128i words =
        _mm_packs_epi32(_mm256_castsi256_si128(n), _mm256_extracti128_si256(n, 1));
    const uint64_t both = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
    *a.Cell = (*a.Cell & 0xFF000000u) | (static_cast<uint32_t>(both) & 0x00FFFFFFu);
    *b.Cell = (*b.Cell & 0xFF000000u) | (static_cast<uint32_t>(both >> 32) & 0x00FFFFFFu);
  }
  SampleCubicTapsNarrow(taps + k, count - k, srcStride);
}

}  // namespace

void SampleCubicTaps(const CubicTap* taps, int count, ptrdiff_t srcStride) {
  if (WideVectors) {
    SampleCubicTapsWide(taps, count, srcStride);
  } else {
    SampleCubicTapsNarrow(taps, count, srcStride);
  }
}

bool UseWideVectors(bool allow) {
  const bool before = WideVectors;
  WideVectors = allow && ProcessorHasAvx2();
  return before;
}

bool WideVectorsInUse() {
  return WideVectors;
}

}  // namespace qvx
