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

// Each cell's four bytes of a block row, picked into four lanes within each 128-bit half.
__attribute__((target("avx2"))) inline __m256i CellBytes(int cell) {
  const char lo = static_cast<char>(4 * cell), none = static_cast<char>(0x80);
  const __m128i pick = _mm_setr_epi8(lo, none, none, none, static_cast<char>(lo + 1), none, none,
                                     none, static_cast<char>(lo + 2), none, none, none,
                                     static_cast<char>(lo + 3), none, none, none);
  return _mm256_broadcastsi128_si256(pick);
}

// Two taps, a in the low half and b in the high half: each half runs SampleCubic4x4Packed's
// sums on its tap, up to the rounded channel values. kLane picks the lanes of `w` that hold
// the column weights (kLane) and the row weights (kLane + 1) of a and b in their halves.
template <int kLane>
__attribute__((target("avx2"))) inline __m256i SumPair(const uint32_t* a, const uint32_t* b,
                                                       ptrdiff_t srcStride,
                                                       const CubicWeightLanes8& w) {
  constexpr int kColumns = kLane * 0x55, kRows = (kLane + 1) * 0x55;
  const __m256 x0 = _mm256_shuffle_ps(w.w0, w.w0, kColumns);
  const __m256 x1 = _mm256_shuffle_ps(w.w1, w.w1, kColumns);
  const __m256 x2 = _mm256_shuffle_ps(w.w2, w.w2, kColumns);
  const __m256 x3 = _mm256_shuffle_ps(w.w3, w.w3, kColumns);
  __m256 row_sum[4];
  for (int j = 0; j < 4; ++j) {
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(RowBelow(a, srcStride, j)))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(RowBelow(b, srcStride, j))), 1);
    const __m256 p0 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, CellBytes(0)));
    const __m256 p1 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, CellBytes(1)));
    const __m256 p2 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, CellBytes(2)));
    const __m256 p3 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, CellBytes(3)));
    __m256 r = _mm256_mul_ps(x0, p0);
    r = _mm256_add_ps(r, _mm256_mul_ps(x1, p1));
    r = _mm256_add_ps(r, _mm256_mul_ps(x2, p2));
    r = _mm256_add_ps(r, _mm256_mul_ps(x3, p3));
    row_sum[j] = r;
  }
  __m256 v = _mm256_mul_ps(_mm256_shuffle_ps(w.w0, w.w0, kRows), row_sum[0]);
  v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_shuffle_ps(w.w1, w.w1, kRows), row_sum[1]));
  v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_shuffle_ps(w.w2, w.w2, kRows), row_sum[2]));
  v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_shuffle_ps(w.w3, w.w3, kRows), row_sum[3]));
  return _mm256_cvtps_epi32(v);
}

// Four taps at a time as two pairs, taps 0 and 2 and taps 1 and 3, so that the weights of
// all four come from one register without crossing its halves. The channel values are
// saturated to 0..255 through 16 bits as in the 128-bit form. The last taps of a run take
// the 128-bit form.
__attribute__((target("avx2"))) void SampleCubicTapsWide(const CubicTap* taps, int count,
                                                         ptrdiff_t srcStride) {
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const CubicTap* q = taps + k;
    // Lanes: tx, ty of taps 0 and 1 in the low half, of taps 2 and 3 in the high half.
    const CubicWeightLanes8 w = CubicWeightsOfLanes(
        _mm256_setr_ps(q[0].Tx, q[0].Ty, q[1].Tx, q[1].Ty, q[2].Tx, q[2].Ty, q[3].Tx, q[3].Ty));
    const __m256i n02 = SumPair<0>(q[0].Block, q[2].Block, srcStride, w);
    const __m256i n13 = SumPair<2>(q[1].Block, q[3].Block, srcStride, w);
    const __m128i words02 =
        _mm_packs_epi32(_mm256_castsi256_si128(n02), _mm256_extracti128_si256(n02, 1));
    const __m128i words13 =
        _mm_packs_epi32(_mm256_castsi256_si128(n13), _mm256_extracti128_si256(n13, 1));
    // Bytes 0..3: tap 0, 4..7: tap 2, 8..11: tap 1, 12..15: tap 3.
    alignas(16) uint32_t bgr[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(bgr), _mm_packus_epi16(words02, words13));
    constexpr int kSlot[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i)
      *q[i].Cell = (*q[i].Cell & 0xFF000000u) | (bgr[kSlot[i]] & 0x00FFFFFFu);
  }
  SampleCubicTapsNarrow(taps + k, count - k, srcStride);
}

}  // namespace

void SampleCubicTaps(const CubicTap* taps, int count, ptrdiff_t srcStride) {
  if (WideVectorsInUse()) {
    SampleCubicTapsWide(taps, count, srcStride);
  } else {
    SampleCubicTapsNarrow(taps, count, srcStride);
  }
}

}  // namespace qvx
