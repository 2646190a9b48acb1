// Quantisation tables for a quality.
//
// In:  the picture size (in the encoder state) and the requested quality.
// Out: the block grid, both quantisation tables (1..255, zigzag order) and their
//      multipliers, which also remove the scale of the AAN DCT.

#include "base/rounding.h"
#include "codecs/jpeg_internal.h"

namespace qvx {
namespace {

// The luminance and chrominance tables of the JPEG standard (Annex K), in natural order.
constexpr int32_t kLuminanceNatural[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,   //
    12, 12, 14, 19, 26,  58,  60,  55,   //
    14, 13, 16, 24, 40,  57,  69,  56,   //
    14, 17, 22, 29, 51,  87,  80,  62,   //
    18, 22, 37, 56, 68,  109, 103, 77,   //
    24, 35, 55, 64, 81,  104, 113, 92,   //
    49, 64, 78, 87, 103, 121, 120, 101,  //
    72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr int32_t kChrominanceNatural[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,  //
    18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99,  //
    47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,
};

struct ZigzagTable {
  int32_t v[64];
};

constexpr ZigzagTable ToZigzag(const int32_t (&natural)[64]) {
  ZigzagTable t{};
  for (int i = 0; i < 64; ++i)
    t.v[kZigzagIndex[i]] = natural[i];
  return t;
}

// The base tables in zigzag order: 16, 11, 12, 14, 12, 10, 16, 14, ... and 17, 18, 18, 24, ...
constexpr ZigzagTable kBaseTables[2] = {ToZigzag(kLuminanceNatural), ToZigzag(kChrominanceNatural)};

}  // namespace

void ComputeQuantMultipliers(JpegQuantTable& table) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const int k = kZigzagIndex[8 * r + c];
      const long double m = static_cast<long double>(kAanScale[c]) * kAanScale[r] / table.Q[k];
      table.Multipliers[k] = static_cast<float>(m);
    }
  }
}

void BuildQuantTables(JpegEncoder& enc, int32_t quality) {
  const int32_t scale = quality >= 40 ? 200 - 2 * quality : RoundToInt(5000.0L / quality);
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < 64; ++i) {
      // Rounded to nearest, not truncated: at quality 50 an odd base value becomes the next
      // even number.
      const long double q = (static_cast<long double>(scale) * kBaseTables[t].v[i] + 50) / 100;
      enc.QuantTables[t].Q[i] = ClampInt(RoundToInt(q), 1, 255);
    }
  }
  ComputeQuantMultipliers(enc.QuantTables[0]);
  ComputeQuantMultipliers(enc.QuantTables[1]);
}

void InitJpegEncoder(JpegEncoder& enc, int32_t quality) {
  enc.BlockColumns = (enc.JpegWidth + 7) >> 3;
  enc.BlockRows = (enc.JpegHeight + 7) >> 3;
  if (quality < 50 || quality > 100) quality = 75;
  BuildQuantTables(enc, quality);
}

}  // namespace qvx
