#include "engine/separable_remap.h"

#include <immintrin.h>

#include <algorithm>

#include "base/parallel.h"
#include "engine/cubic_sampler.h"

namespace qvx {

SeparableGrid UniformScaleGrid(const RemapJobRecord& job) {
  const float scale = job.Scale;
  auto scaled = [scale](float d) { return MapUniformScale(d, d, scale).ox; };
  return SeparableGridOf(job, scaled, scaled);
}

namespace {

// First pass over one source row, for the columns k0 onwards: out[k] := blue, green, red
// (and the fourth byte) of the block row starting at column cols.First[k], summed by that
// column's weights.
void SumBlockRows(const uint32_t* srcRow, const AxisTaps& cols, int k0, float* out) {
  const int count = cols.Count();
  const int32_t* first = cols.First.data();
  const float* weights = cols.Weights.data();
  for (int k = k0; k < count; ++k) {
    const __m128 w = _mm_loadu_ps(weights + 4 * k);
    _mm_storeu_ps(
        out + 4 * k,
        WeightedBlockRow(srcRow + first[k], _mm_shuffle_ps(w, w, 0x00), _mm_shuffle_ps(w, w, 0x55),
                         _mm_shuffle_ps(w, w, 0xAA), _mm_shuffle_ps(w, w, 0xFF)));
  }
}

// Second pass: the four block rows' sums of column k summed by the row weights wy and
// rounded (halves to even) per lane; the caller saturates to 0..255.
inline __m128i WeightedColumn(const float* const sums[4], const __m128 wy[4], int k) {
  __m128 v = _mm_mul_ps(wy[0], _mm_loadu_ps(sums[0] + 4 * k));
  v = _mm_add_ps(v, _mm_mul_ps(wy[1], _mm_loadu_ps(sums[1] + 4 * k)));
  v = _mm_add_ps(v, _mm_mul_ps(wy[2], _mm_loadu_ps(sums[2] + 4 * k)));
  v = _mm_add_ps(v, _mm_mul_ps(wy[3], _mm_loadu_ps(sums[3] + 4 * k)));
  return _mm_cvtps_epi32(v);
}

// Writes one destination row, for the columns k0 onwards, from the four block rows' sums;
// the fourth byte of every destination cell is kept.
void WriteRow(const float* const sums[4], const float* rowWeights, const AxisTaps& cols, int k0,
              uint32_t* dstRow) {
  const __m128 wy[4] = {_mm_set1_ps(rowWeights[0]), _mm_set1_ps(rowWeights[1]),
                        _mm_set1_ps(rowWeights[2]), _mm_set1_ps(rowWeights[3])};
  const int count = cols.Count();
  const int32_t* dst_index = cols.Destination.data();
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  int k = k0;
  if (cols.Contiguous()) {
    uint32_t* out = count > 0 ? dstRow + dst_index[0] : dstRow;
    for (; k + 4 <= count; k += 4) {
      const __m128i n01 =
          _mm_packs_epi32(WeightedColumn(sums, wy, k), WeightedColumn(sums, wy, k + 1));
      const __m128i n23 =
          _mm_packs_epi32(WeightedColumn(sums, wy, k + 2), WeightedColumn(sums, wy, k + 3));
      const __m128i bgr = _mm_and_si128(_mm_packus_epi16(n01, n23), colour);
      __m128i* cell = reinterpret_cast<__m128i*>(out + k);
      const __m128i kept = _mm_andnot_si128(colour, _mm_loadu_si128(cell));
      _mm_storeu_si128(cell, _mm_or_si128(kept, bgr));
    }
  }
  const __m128i zero = _mm_setzero_si128();
  for (; k < count; ++k) {
    const __m128i n = WeightedColumn(sums, wy, k);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(n, zero), zero);
    const uint32_t bgr = static_cast<uint32_t>(_mm_cvtsi128_si32(packed)) & 0x00FFFFFFu;
    uint32_t& cell = dstRow[dst_index[k]];
    cell = (cell & 0xFF000000u) | bgr;
  }
}

// The same two passes two columns at a time in 256-bit registers: each 128-bit half does
// the 128-bit form's operations on its column, so the bytes are the same.
__attribute__((target("avx2"))) void SumBlockRowsWide(const uint32_t* srcRow, const AxisTaps& cols,
                                                      float* out) {
  const __m256i zero = _mm256_setzero_si256();
  const int count = cols.Count();
  const int32_t* first = cols.First.data();
  const float* weights = cols.Weights.data();
  int k = 0;
  for (; k + 2 <= count; k += 2) {
    const __m256 w = _mm256_loadu_ps(weights + 4 * k);
    const __m128i block0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcRow + first[k]));
    const __m128i block1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcRow + first[k + 1]));
    const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(block0), block1, 1);
    const __m256i words_lo = _mm256_unpacklo_epi8(bytes, zero);
    const __m256i words_hi = _mm256_unpackhi_epi8(bytes, zero);
    const __m256 p0 = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(words_lo, zero));
    const __m256 p1 = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(words_lo, zero));
    const __m256 p2 = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(words_hi, zero));
    const __m256 p3 = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(words_hi, zero));
    __m256 r = _mm256_mul_ps(_mm256_shuffle_ps(w, w, 0x00), p0);
    r = _mm256_add_ps(r, _mm256_mul_ps(_mm256_shuffle_ps(w, w, 0x55), p1));
    r = _mm256_add_ps(r, _mm256_mul_ps(_mm256_shuffle_ps(w, w, 0xAA), p2));
    r = _mm256_add_ps(r, _mm256_mul_ps(_mm256_shuffle_ps(w, w, 0xFF), p3));
    _mm256_storeu_ps(out + 4 * k, r);
  }
  SumBlockRows(srcRow, cols, k, out);
}

__attribute__((target("avx2"))) inline __m256i WeightedColumnPair(const float* const sums[4],
                                                                  const __m256 wy[4], int k) {
  __m256 v = _mm256_mul_ps(wy[0], _mm256_loadu_ps(sums[0] + 4 * k));
  v = _mm256_add_ps(v, _mm256_mul_ps(wy[1], _mm256_loadu_ps(sums[1] + 4 * k)));
  v = _mm256_add_ps(v, _mm256_mul_ps(wy[2], _mm256_loadu_ps(sums[2] + 4 * k)));
  v = _mm256_add_ps(v, _mm256_mul_ps(wy[3], _mm256_loadu_ps(sums[3] + 4 * k)));
  return _mm256_cvtps_epi32(v);
}

__attribute__((target("avx2"))) void WriteRowWide(const float* const sums[4],
                                                  const float* rowWeights, const AxisTaps& cols,
                                                  uint32_t* dstRow) {
  const __m256 wy[4] = {_mm256_set1_ps(rowWeights[0]), _mm256_set1_ps(rowWeights[1]),
                        _mm256_set1_ps(rowWeights[2]), _mm256_set1_ps(rowWeights[3])};
  const int count = cols.Count();
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  int k = 0;
  if (cols.Contiguous() && count > 0) {
    uint32_t* out = dstRow + cols.Destination[0];
    for (; k + 4 <= count; k += 4) {
      const __m256i n01 = WeightedColumnPair(sums, wy, k);
      const __m256i n23 = WeightedColumnPair(sums, wy, k + 2);
      const __m128i w01 =
          _mm_packs_epi32(_mm256_castsi256_si128(n01), _mm256_extracti128_si256(n01, 1));
      const __m128i w23 =
          _mm_packs_epi32(_mm256_castsi256_si128(n23), _mm256_extracti128_si256(n23, 1));
      const __m128i bgr = _mm_and_si128(_mm_packus_epi16(w01, w23), colour);
      __m128i* cell = reinterpret_cast<__m128i*>(out + k);
      const __m128i kept = _mm_andnot_si128(colour, _mm_loadu_si128(cell));
      _mm_storeu_si128(cell, _mm_or_si128(kept, bgr));
    }
  }
  WriteRow(sums, rowWeights, cols, k, dstRow);
}

// Destination rows Rows.Destination[r] for r = r0..r1-1. The band's first-pass sums of
// four source rows are its own: slot s & 3 holds source row s, so four consecutive rows
// never share one. (They are not a thread_local kept between runs: the C library
// registers the destructor of such an object at a thread's first use, and when memory is
// short that registration ends the program.)
void RemapSeparableBand(const RemapJobRecord& job, const SeparableGrid& grid, int r0, int r1) {
  const AxisTaps& cols = grid.Columns;
  const int count = cols.Count();
  const size_t slot_size = size_t(4) * count;
  std::vector<float> slots(4 * slot_size);
  int64_t held[4] = {-1, -1, -1, -1};
  const bool wide = WideVectorsInUse();
  for (int r = r0; r < r1; ++r) {
    const int32_t first = grid.Rows.First[r];
    const float* sums[4];
    for (int j = 0; j < 4; ++j) {
      const int32_t s = first + j;
      float* slot = slots.data() + (s & 3) * slot_size;
      if (held[s & 3] != s) {
        const uint32_t* src_row = CellAt(job.SrcPixels, job.SrcStride, s, 0);
        if (wide) {
          SumBlockRowsWide(src_row, cols, slot);
        } else {
          SumBlockRows(src_row, cols, 0, slot);
        }
        held[s & 3] = s;
      }
      sums[j] = slot;
    }
    const float* row_weights = grid.Rows.Weights.data() + 4 * r;
    uint32_t* dst_row = CellAt(job.DstPixels, job.DstStride, grid.Rows.Destination[r], 0);
    if (wide) {
      WriteRowWide(sums, row_weights, cols, dst_row);
    } else {
      WriteRow(sums, row_weights, cols, 0, dst_row);
    }
  }
}

}  // namespace

void RemapSeparableRows(const RemapJobRecord& job, const SeparableGrid& grid, int y0, int y1) {
  const std::vector<int32_t>& rows = grid.Rows.Destination;
  const int r0 = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), y0) - rows.begin());
  const int r1 = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), y1) - rows.begin());
  if (r1 <= r0 || grid.Columns.Count() == 0) return;
  // A band starts with its four block rows' sums to compute: bands of at least 16 rows
  // keep that start-up small.
  ParallelBands(
      r1 - r0, [&](int b, int e) { RemapSeparableBand(job, grid, r0 + b, r0 + e); }, 16);
}

}  // namespace qvx
