// Forward DCT: the floating-point factorisation of Arai, Agui and Nakajima.
//
// In:  an 8 x 8 block of 32-bit float samples, element 8 r + c in row r, column c.
// Out: in place, the DCT coefficients times 8 a[u] a[v] (u the column frequency, v the row
//      frequency); the quantisation multipliers remove that scale.
//
// First each of the 8 columns is transformed (over its 8 rows), then each of the 8 rows.
// Every intermediate value is a 32-bit float; the four rotation constants are extended
// precision (see MulAanConstant).
//
// ForwardDctAanWide is the same transform with each pass over all 8 lanes in one 256-bit
// register per row: the same float operations in the same order, lane by lane, so every
// value is the one ForwardDctAan computes. Its products by the constants are taken in double,
// four lanes at a time; no operation is fused.

#include <immintrin.h>

#include "codecs/jpeg_internal.h"

namespace qvx {
namespace {

// The one-dimensional transform over d0..d7 = data[8 k + lane], for all 8 lanes at once.
void TransformLanes(float* data) {
  for (int lane = 0; lane < 8; ++lane) {
    float* d = data + lane;
    const float t0 = d[0] + d[56], t7 = d[0] - d[56];
    const float t1 = d[8] + d[48], t6 = d[8] - d[48];
    const float t2 = d[16] + d[40], t5 = d[16] - d[40];
    const float t3 = d[24] + d[32], t4 = d[24] - d[32];

    const float e10 = t0 + t3, e13 = t0 - t3;
    const float e11 = t1 + t2, e12 = t1 - t2;
    d[0] = e10 + e11;
    d[32] = e10 - e11;
    const float z1 = MulAanConstant(e12 + e13, kAanC4);
    d[16] = e13 + z1;
    d[48] = e13 - z1;

    const float p10 = t4 + t5, p11 = t5 + t6, p12 = t6 + t7;
    const float z5 = MulAanConstant(p10 - p12, kAanC6);
    const float z2 = MulAanConstant(p10, kAanC2m6) + z5;
    const float z4 = MulAanConstant(p12, kAanC2p6) + z5;
    const float z3 = MulAanConstant(p11, kAanC4);
    const float z11 = t7 + z3, z13 = t7 - z3;
    d[40] = z13 + z2;
    d[24] = z13 - z2;
    d[8] = z11 + z4;
    d[56] = z11 - z4;
  }
}

void Transpose(const float* in, float* out) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c)
      out[8 * c + r] = in[8 * r + c];
  }
}

__attribute__((target("avx2"))) inline __m256 MulAanConstantWide(__m256 v, long double c) {
  const __m256d k = _mm256_set1_pd(static_cast<double>(c));
  const __m128 low = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)), k));
  const __m128 high =
      _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)), k));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// TransformLanes with d[k] holding data[8 k .. 8 k + 7].
__attribute__((target("avx2"))) inline void TransformLanesWide(__m256 d[8]) {
  const __m256 t0 = _mm256_add_ps(d[0], d[7]), t7 = _mm256_sub_ps(d[0], d[7]);
  const __m256 t1 = _mm256_add_ps(d[1], d[6]), t6 = _mm256_sub_ps(d[1], d[6]);
  const __m256 t2 = _mm256_add_ps(d[2], d[5]), t5 = _mm256_sub_ps(d[2], d[5]);
  const __m256 t3 = _mm256_add_ps(d[3], d[4]), t4 = _mm256_sub_ps(d[3], d[4]);

  const __m256 e10 = _mm256_add_ps(t0, t3), e13 = _mm256_sub_ps(t0, t3);
  const __m256 e11 = _mm256_add_ps(t1, t2), e12 = _mm256_sub_ps(t1, t2);
  d[0] = _mm256_add_ps(e10, e11);
  d[4] = _mm256_sub_ps(e10, e11);
  const __m256 z1 = MulAanConstantWide(_mm256_add_ps(e12, e13), kAanC4);
  d[2] = _mm256_add_ps(e13, z1);
  d[6] = _mm256_sub_ps(e13, z1);

  const __m256 p10 = _mm256_add_ps(t4, t5), p11 = _mm256_add_ps(t5, t6);
  const __m256 p12 = _mm256_add_ps(t6, t7);
  const __m256 z5 = MulAanConstantWide(_mm256_sub_ps(p10, p12), kAanC6);
  const __m256 z2 = _mm256_add_ps(MulAanConstantWide(p10, kAanC2m6), z5);
  const __m256 z4 = _mm256_add_ps(MulAanConstantWide(p12, kAanC2p6), z5);
  const __m256 z3 = MulAanConstantWide(p11, kAanC4);
  const __m256 z11 = _mm256_add_ps(t7, z3), z13 = _mm256_sub_ps(t7, z3);
  d[5] = _mm256_add_ps(z13, z2);
  d[3] = _mm256_sub_ps(z13, z2);
  d[1] = _mm256_add_ps(z11, z4);
  d[7] = _mm256_sub_ps(z11, z4);
}

// Row k of the result is column k of the 8 x 8 floats in r[0..7].
__attribute__((target("avx2"))) inline void TransposeWide(__m256 r[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
  r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
  r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
  r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
  r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

}  // namespace

__attribute__((target("avx2"))) void ForwardDctAanWide(const float* samples, size_t stride,
                                                       float* transposed) {
  __m256 d[8];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r)
    d[r] = _mm256_loadu_ps(samples + r * stride);
  TransformLanesWide(d);  // columns: d[v] holds vertical frequency v of every column
  TransposeWide(d);       // d[c] holds column c
  TransformLanesWide(d);  // rows: d[u] holds horizontal frequency u of every vertical one
#pragma GCC unroll 8
  for (int u = 0; u < 8; ++u)
    _mm256_storeu_ps(transposed + 8 * u, d[u]);
}

void ForwardDctAan(float* block) {
  TransformLanes(block);  // columns: lane c reads rows 0..7 of column c
  float rows[64];
  Transpose(block, rows);
  TransformLanes(rows);  // rows: lane r reads columns 0..7 of row r
  Transpose(rows, block);
}

}  // namespace qvx
