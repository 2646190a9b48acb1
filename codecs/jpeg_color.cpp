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

constexpr ComponentWeights kWeights[kJpegComponents] = {
    {0.299f, 0.587f, 0.114f, -128.0f},   // Y
    {-0.16874f, -0.33126f, 0.5f, 0.0f},  // Cb
    {0.5f, -0.41869f, -0.08131f, 0.0f},  // Cr
};

template <int kBytesPerPixel>
void ConvertRow(const uint8_t* row, int32_t width, float* const samples[kJpegComponents]) {
  for (int comp = 0; comp < kJpegComponents; ++comp) {
    const double wr = kWeights[comp].r;
    const double wg = kWeights[comp].g;
    const double wb = kWeights[comp].b;
    const double offset = kWeights[comp].offset;
    float* out = samples[comp];
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + kBytesPerPixel * x;
      out[x] = static_cast<float>(wr * p[2] + wg * p[1] + wb * p[0] + offset);
    }
  }
}

}  // namespace

void ConvertPixelRow(const uint8_t* row, int32_t width, int32_t bytesPerPixel,
                     float* const samples[kJpegComponents]) {
  if (bytesPerPixel == 4) {
    ConvertRow<4>(row, width, samples);
  } else {
    ConvertRow<3>(row, width, samples);
  }
}

}  // namespace qvx
