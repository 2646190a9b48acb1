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

}  // namespace

void ConvertPixelRow(const uint8_t* row, int32_t width, int32_t bytesPerPixel,
                     float* const samples[kJpegComponents]) {
  if (bytesPerPixel == 4) {
    ConvertRow<4>(row, width, samples[0], samples[1], samples[2]);
  } else {
    ConvertRow<3>(row, width, samples[0], samples[1], samples[2]);
  }
}

}  // namespace qvx
