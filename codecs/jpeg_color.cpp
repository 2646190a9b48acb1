// Colour conversion: one row of pixels to Y, Cb and Cr samples.
//
// In:  a row of `width` pixels of 3 or 4 bytes each (blue, green, red, [unused]).
// Out: three rows of 32-bit float samples, already centred on 0: Y carries the level shift
//      of -128, Cb and Cr are centred by their weights. A black pixel gives -128, 0, 0.
//
// Each sample is wR R + wG G + wB B + offset with 32-bit float weights, taken exactly and
// rounded once to a 32-bit float. A float weight times a byte needs at most 32 bits, and the
// three products and the offset are multiples of 2^-27 below 2^8, so their sum is exact in
// double: double arithmetic gives the same float as extended precision.
//
// The wide form converts four pixels at a time, each sum in one lane of a 256-bit register of
// doubles, in the same order.

#include <immintrin.h>

#include "codecs/jpeg_internal.h"

namespace qvx {
namespace {

struct ComponentWeights {
  float r, g, b, offset;
};

constexpr ComponentWeights kY = {0.299f, 0.587f, 0.114f, -128.0f};
constexpr ComponentWeights kCb = {-0.16874f, -0.33126f, 0.5f, 0.0f};
constexpr ComponentWeights kCr = {0.5f, -0.41869f, -0.08131f, 0.0f};

inline float Sample(const ComponentWeights& w, double r, double g, double b) {
  return static_cast<float>(static_cast<double>(w.r) * r + static_cast<double>(w.g) * g +
                            static_cast<double>(w.b) * b + static_cast<double>(w.offset));
}

template <int kBytesPerPixel>
void ConvertRow(const uint8_t* row, int32_t width, float* y, float* cb, float* cr) {
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* p = row + kBytesPerPixel * x;
    const double r = p[2], g = p[1], b = p[0];
    y[x] = Sample(kY, r, g, b);
    cb[x] = Sample(kCb, r, g, b);
    cr[x] = Sample(kCr, r, g, b);
  }
}

// One component of four pixels: the Sample sum lane by lane.
__attribute__((target("avx2"))) inline __m128 SampleWide(const ComponentWeights& w, __m256d r,
                                                         __m256d g, __m256d b) {
  __m256d sum = _mm256_mul_pd(_mm256_set1_pd(w.r), r);
  sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(w.g), g));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(w.b), b));
  return _mm256_cvtpd_ps(_mm256_add_pd(sum, _mm256_set1_pd(w.offset)));
}

// The shuffle that puts byte k of each of four pixels into its own 32-bit lane.
template <int P>
__attribute__((target("avx2"))) inline __m128i PickByteOfFour(int k) {
  return _mm_setr_epi8(k, -1, -1, -1, P + k, -1, -1, -1, 2 * P + k, -1, -1, -1, 3 * P + k, -1, -1,
                       -1);
}

template <int kBytesPerPixel>
__attribute__((target("avx2"))) void ConvertRowWide(const uint8_t* row, int32_t width, float* y,
                                                    float* cb, float* cr) {
  // A 16-byte load takes four pixels and must stay in the row.
  constexpr int P = kBytesPerPixel;
  const __m128i pickR = PickByteOfFour<P>(2);
  const __m128i pickG = PickByteOfFour<P>(1);
  const __m128i pickB = PickByteOfFour<P>(0);
  const int32_t pixelsRead = (16 + P - 1) / P;
  int32_t x = 0;
  for (; x + pixelsRead <= width; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + P * x));
    const __m256d r = _mm256_cvtepi32_pd(_mm_shuffle_epi8(p, pickR));
    const __m256d g = _mm256_cvtepi32_pd(_mm_shuffle_epi8(p, pickG));
    const __m256d b = _mm256_cvtepi32_pd(_mm_shuffle_epi8(p, pickB));
    _mm_storeu_ps(y + x, SampleWide(kY, r, g, b));
    _mm_storeu_ps(cb + x, SampleWide(kCb, r, g, b));
    _mm_storeu_ps(cr + x, SampleWide(kCr, r, g, b));
  }
  ConvertRow<P>(row + P * x, width - x, y + x, cb + x, cr + x);
}

}  // namespace

void ConvertPixelRowWide(const uint8_t* row, int32_t width, int32_t bytesPerPixel,
                         float* const samples[kJpegComponents]) {
  if (bytesPerPixel == 4) {
    ConvertRowWide<4>(row, width, samples[0], samples[1], samples[2]);
  } else {
    ConvertRowWide<3>(row, width, samples[0], samples[1], samples[2]);
  }
}

void ConvertPixelRow(const uint8_t* row, int32_t width, int32_t bytesPerPixel,
                     float* const samples[kJpegComponents]) {
  if (bytesPerPixel == 4) {
    ConvertRow<4>(row, width, samples[0], samples[1], samples[2]);
  } else {
    ConvertRow<3>(row, width, samples[0], samples[1], samples[2]);
  }
}

}  // namespace qvx
