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
// The wide form converts eight pixels at a time in 32-bit floats. Each weight is split into a
// high part, a multiple of 2^-13, and a low part below 2^-13 in size (a multiple of 2^-27).
// The three high products and the offset sum to a multiple of 2^-13 below 2^9, and the three
// low products to a multiple of 2^-27 below 2^-3: both sums, and every product and partial
// sum on the way, are exact in float. Their float sum is then the exact sum rounded once,
// the sample the narrow form gives (a test compares every colour).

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

// The weights of one component for the wide form.
struct SplitWeights {
  float rHigh, gHigh, bHigh, offset;
  float rLow, gLow, bLow;
};

constexpr float HighPart(float w) {
  return static_cast<float>(static_cast<int32_t>(static_cast<double>(w) * 8192.0)) / 8192.0f;
}

constexpr SplitWeights Split(const ComponentWeights& w) {
  return {HighPart(w.r),       HighPart(w.g),       HighPart(w.b),      w.offset,
          w.r - HighPart(w.r), w.g - HighPart(w.g), w.b - HighPart(w.b)};
}

constexpr SplitWeights kSplitY = Split(kY);
constexpr SplitWeights kSplitCb = Split(kCb);
constexpr SplitWeights kSplitCr = Split(kCr);

// One component of eight pixels.
__attribute__((target("avx2"))) inline __m256 SampleWide(const SplitWeights& w, __m256 r, __m256 g,
                                                         __m256 b) {
  __m256 high = _mm256_mul_ps(_mm256_set1_ps(w.rHigh), r);
  high = _mm256_add_ps(high, _mm256_mul_ps(_mm256_set1_ps(w.gHigh), g));
  high = _mm256_add_ps(high, _mm256_mul_ps(_mm256_set1_ps(w.bHigh), b));
  high = _mm256_add_ps(high, _mm256_set1_ps(w.offset));
  __m256 low = _mm256_mul_ps(_mm256_set1_ps(w.rLow), r);
  low = _mm256_add_ps(low, _mm256_mul_ps(_mm256_set1_ps(w.gLow), g));
  low = _mm256_add_ps(low, _mm256_mul_ps(_mm256_set1_ps(w.bLow), b));
  return _mm256_add_ps(high, low);
}

// Eight pixels as 32-bit lanes blue, green, red, (unused or next pixel's blue).
template <int kBytesPerPixel>
__attribute__((target("avx2"))) inline __m256i LoadEightPixels(const uint8_t* p) {
  if constexpr (kBytesPerPixel == 4) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  } else {
    // Four pixels of 3 bytes from each 16-byte load, spread to 4 bytes each.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i both = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 12),
                                             reinterpret_cast<const __m128i*>(p));
    return _mm256_shuffle_epi8(both, spread);
  }
}

template <int kBytesPerPixel>
__attribute__((target("avx2"))) void ConvertRowWide(const uint8_t* row, int32_t width, float* y,
                                                    float* cb, float* cr) {
  constexpr int P = kBytesPerPixel;
  // The loads of eight pixels must stay in the row: 32 bytes, or 12 + 16 bytes.
  constexpr int32_t pixelsRead = P == 4 ? 8 : 10;
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  int32_t x = 0;
  for (; x + pixelsRead <= width; x += 8) {
    const __m256i p = LoadEightPixels<P>(row + P * x);
    const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(p, byteMask));
    const __m256 g = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8), byteMask));
    const __m256 r = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 16), byteMask));
    _mm256_storeu_ps(y + x, SampleWide(kSplitY, r, g, b));
    _mm256_storeu_ps(cb + x, SampleWide(kSplitCb, r, g, b));
    _mm256_storeu_ps(cr + x, SampleWide(kSplitCr, r, g, b));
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
