// Quantisation tables, colour conversion, DCT and quantisation of the JPEG encoder.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>

#include "base/rounding.h"
#include "base/wide_vectors.h"
#include "codecs/jpeg_internal.h"
#include "tests/codecs/jpeg_test_pictures.h"

namespace qvx {
namespace {

using test::TestPicture;

TEST(JpegQuantTables, FollowTheQualityScale) {
  struct Case {
    int quality;
    int32_t luminance[8];
    int32_t chrominance[8];
    int32_t chrominance99;  // zigzag position 63, base value 99
  } cases[] = {
      {50, {16, 12, 12, 14, 12, 10, 16, 14}, {18, 18, 18, 24, 22, 24, 48, 26}, 100},
      {65, {12, 8, 9, 10, 9, 8, 12, 10}, {12, 13, 13, 17, 15, 17, 33, 19}, 70},
      {75, {8, 6, 6, 8, 6, 6, 8, 8}, {9, 10, 10, 12, 11, 12, 24, 14}, 50},
      {80, {7, 5, 5, 6, 5, 4, 7, 6}, {7, 8, 8, 10, 9, 10, 19, 11}, 40},
      {95, {2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 3, 3, 3, 5, 3}, 10},
  };
  for (const Case& c : cases) {
    JpegEncoder enc;
    BuildQuantTables(enc, c.quality);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(enc.QuantTables[0].Q[i], c.luminance[i]) << "quality " << c.quality << " i " << i;
      EXPECT_EQ(enc.QuantTables[1].Q[i], c.chrominance[i]) << "quality " << c.quality;
    }
    EXPECT_EQ(enc.QuantTables[1].Q[63], c.chrominance99) << "quality " << c.quality;
  }

  JpegEncoder best;
  BuildQuantTables(best, 100);
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < 64; ++i)
      EXPECT_EQ(best.QuantTables[t].Q[i], 1);
  }
  // Low qualities reach the limit of 8-bit tables.
  JpegEncoder worst;
  BuildQuantTables(worst, 1);
  EXPECT_EQ(worst.QuantTables[1].Q[63], 255);
}

TEST(JpegColour, GreyBlackAndTheTwoDepths) {
  float y[3], cb[3], cr[3];
  float* samples[3] = {y, cb, cr};
  // Grey 128, black, white as 32-bit cells (with a fourth byte that must be ignored).
  const uint8_t row32[] = {128, 128, 128, 0xAB, 0, 0, 0, 0xFF, 255, 255, 255, 7};
  ConvertPixelRow(row32, 3, 4, samples);
  // The float weights of Y sum to 1.0000000075 and those of Cr to 0.0000000075.
  EXPECT_EQ(y[0], cr[0]);
  EXPECT_GT(y[0], 0.9e-6f);
  EXPECT_LT(y[0], 1.0e-6f);
  EXPECT_EQ(cb[0], 0.0f);
  EXPECT_EQ(y[1], -128.0f);
  EXPECT_EQ(cb[1], 0.0f);
  EXPECT_EQ(cr[1], 0.0f);

  float y24[3], cb24[3], cr24[3];
  float* samples24[3] = {y24, cb24, cr24};
  const uint8_t row24[] = {128, 128, 128, 0, 0, 0, 255, 255, 255};
  ConvertPixelRow(row24, 3, 3, samples24);
  EXPECT_EQ(std::memcmp(y, y24, sizeof y), 0);
  EXPECT_EQ(std::memcmp(cb, cb24, sizeof cb), 0);
  EXPECT_EQ(std::memcmp(cr, cr24, sizeof cr), 0);
}

// The rounding constants are used through a double product; it must round to the same float
// as the extended product for every mantissa (the exponent only scales both).
TEST(JpegDct, ConstantProductsEqualTheExtendedProduct) {
  for (long double c : {kAanC4, kAanC6, kAanC2m6, kAanC2p6}) {
    int mismatches = 0;
    for (uint32_t mantissa = 0; mantissa < (1u << 23); ++mantissa) {
      const uint32_t bits = 0x3F800000u | mantissa;
      float v;
      std::memcpy(&v, &bits, sizeof v);
      const float extended = static_cast<float>(static_cast<long double>(v) * c);
      if (MulAanConstant(v, c) != extended) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << static_cast<double>(c);
  }
}

TEST(JpegDct, MatchesTheScaledDefinition) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> sample(-128.0f, 127.0f);
  const double pi = std::acos(-1.0);
  for (int trial = 0; trial < 20; ++trial) {
    float block[64];
    for (float& v : block)
      v = sample(rng);
    float transformed[64];
    std::memcpy(transformed, block, sizeof block);
    ForwardDctAan(transformed);
    for (int v = 0; v < 8; ++v) {
      for (int u = 0; u < 8; ++u) {
        // F(u, v) of the JPEG standard, times 8 a[u] a[v].
        double sum = 0;
        for (int r = 0; r < 8; ++r) {
          for (int c = 0; c < 8; ++c) {
            sum += block[8 * r + c] * std::cos((2 * c + 1) * u * pi / 16) *
                   std::cos((2 * r + 1) * v * pi / 16);
          }
        }
        const double cu = u == 0 ? std::sqrt(0.5) : 1.0, cv = v == 0 ? std::sqrt(0.5) : 1.0;
        const double au = u == 0 ? 1.0 : std::sqrt(2.0) * std::cos(u * pi / 16);
        const double av = v == 0 ? 1.0 : std::sqrt(2.0) * std::cos(v * pi / 16);
        const double expected = 0.25 * cu * cv * sum * 8 * au * av;
        EXPECT_NEAR(transformed[8 * v + u], expected, 0.02) << "u " << u << " v " << v;
      }
    }
  }
}

TEST(JpegQuantize, RoundsHalvesToEvenIntoZigzagOrder) {
  JpegQuantTable table{};
  for (float& m : table.Multipliers)
    m = 0.5f;
  float block[64];
  for (int i = 0; i < 64; ++i)
    block[i] = 2.0f * i + 1.0f;  // i + 0.5 after the multiplier
  int16_t out[64];
  QuantizeBlock(block, table, out);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(out[kZigzagIndex[i]], i % 2 == 0 ? i : i + 1) << i;
  }

  // Any multiplier and sample: the nearest integer to the exact product.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> multiplier(0.0005f, 1.0f), sample(-8192.0f, 8192.0f);
  for (int trial = 0; trial < 50; ++trial) {
    for (float& m : table.Multipliers)
      m = multiplier(rng);
    for (float& v : block)
      v = sample(rng);
    QuantizeBlock(block, table, out);
    for (int i = 0; i < 64; ++i) {
      const int k = kZigzagIndex[i];
      ASSERT_EQ(out[k], RoundToInt(static_cast<long double>(table.Multipliers[k]) * block[i]));
    }
  }
}

// Runs the first two stages of the encoder on a picture.
JpegEncoder Transform(const TestPicture& p, int quality) {
  JpegEncoder enc;
  enc.JpegWidth = p.width;
  enc.JpegHeight = p.height;
  InitJpegEncoder(enc, quality);
  EXPECT_TRUE(TransformComponents(enc, reinterpret_cast<const uint8_t*>(p.Pixels()), 32));
  return enc;
}

TEST(JpegTransform, BlackGivesOnlyTheDcOfY) {
  const JpegEncoder enc = Transform(test::UniformPicture(16, 16, 0x000000), 75);
  ASSERT_EQ(enc.BlockCount(), 4u);
  for (size_t i = 0; i < 4 * 64; ++i) {
    // -1024 / Q[0], Q[0] = 8 at quality 75.
    EXPECT_EQ(enc.Coefficients[0][i], i % 64 == 0 ? -128 : 0) << i;
    EXPECT_EQ(enc.Coefficients[1][i], 0);
    EXPECT_EQ(enc.Coefficients[2][i], 0);
  }
}

TEST(JpegTransform, MidGreyGivesOnlyZeros) {
  const JpegEncoder enc = Transform(test::UniformPicture(16, 8, 0x808080), 100);
  for (int comp = 0; comp < 3; ++comp) {
    for (size_t i = 0; i < enc.BlockCount() * 64; ++i)
      EXPECT_EQ(enc.Coefficients[comp][i], 0);
  }
}

TEST(JpegTransform, PaddingIsCodedAsBlackPixels) {
  // 10 x 11 pixels pad to 16 x 16; the same picture with the padding drawn black in.
  const TestPicture small = test::SmoothPicture(10, 11);
  TestPicture padded = test::UniformPicture(16, 16, 0);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 10; ++x)
      padded.At(x, 16 - 11 + y) = small.cells[y * 10 + x];
  }
  const JpegEncoder a = Transform(small, 90);
  const JpegEncoder b = Transform(padded, 90);
  ASSERT_EQ(a.BlockCount(), b.BlockCount());
  for (int comp = 0; comp < 3; ++comp) {
    EXPECT_EQ(std::memcmp(a.Coefficients[comp].get(), b.Coefficients[comp].get(),
                          a.BlockCount() * 64 * sizeof(int16_t)),
              0);
  }
}

TEST(JpegTransform, TwentyFourBitRowsPaddedToFourBytes) {
  const TestPicture p = test::NoisePicture(7, 5, 11);
  const std::vector<uint8_t> rows = test::Rows24(p);
  const JpegEncoder a = Transform(p, 85);
  JpegEncoder b;
  b.JpegWidth = 7;
  b.JpegHeight = 5;
  InitJpegEncoder(b, 85);
  ASSERT_TRUE(TransformComponents(b, rows.data(), 24));
  for (int comp = 0; comp < 3; ++comp) {
    EXPECT_EQ(std::memcmp(a.Coefficients[comp].get(), b.Coefficients[comp].get(), 64 * 2), 0);
  }
}

bool ProcessorHasWideForms() {
  const bool before = UseWideVectors(true);
  const bool has = UseWideVectors(before);
  return has;
}

// Every colour, in rows of 4096 pixels of both depths: the wide conversion gives the narrow
// one's floats bit for bit (a row of 4096 also ends in the narrow form's tail).
TEST(JpegWideForms, ColourConversionOfEveryColour) {
  if (!ProcessorHasWideForms()) GTEST_SKIP() << "the processor has no AVX2";
  constexpr int kRow = 4096;
  std::vector<uint8_t> row32(4 * kRow), row24(3 * kRow);
  std::vector<float> narrow(3 * kRow), wide(3 * kRow);
  float* const narrowSamples[3] = {&narrow[0], &narrow[kRow], &narrow[2 * kRow]};
  float* const wideSamples[3] = {&wide[0], &wide[kRow], &wide[2 * kRow]};
  int mismatchedRows = 0;
  for (uint32_t first = 0; first < (1u << 24); first += kRow) {
    for (int x = 0; x < kRow; ++x) {
      const uint32_t colour = first + x;
      std::memcpy(&row32[4 * x], &colour, 4);
      std::memcpy(&row24[3 * x], &colour, 3);
    }
    for (int bytes : {4, 3}) {
      const uint8_t* row = bytes == 4 ? row32.data() : row24.data();
      ConvertPixelRow(row, kRow, bytes, narrowSamples);
      ConvertPixelRowWide(row, kRow, bytes, wideSamples);
      if (std::memcmp(narrow.data(), wide.data(), narrow.size() * sizeof(float)) != 0) {
        ADD_FAILURE() << "colours from " << first << ", " << 8 * bytes << " bits";
        if (++mismatchedRows == 5) return;
      }
    }
  }
}

// Random blocks over the whole sample range, full-scale edges and the extremes: the wide DCT
// gives the narrow one's floats, transposed, bit for bit.
TEST(JpegWideForms, DctEqualsTheNarrowForm) {
  if (!ProcessorHasWideForms()) GTEST_SKIP() << "the processor has no AVX2";
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> sample(-128.0f, 127.0f);
  for (int trial = 0; trial < 2000; ++trial) {
    // Rows of a strip 10 floats apart, as a block sits among its neighbours.
    float strip[80];
    for (int i = 0; i < 80; ++i) {
      switch (trial % 4) {
        case 0:
          strip[i] = sample(rng);
          break;
        case 1:
          strip[i] = (i % 10 < 4) ? -128.0f : 127.0f;
          break;
        case 2:
          strip[i] = (rng() & 1) ? -128.0f : 127.0f;
          break;
        default:
          strip[i] = std::round(sample(rng)) * 0.25f;
          break;
      }
    }
    float block[64];
    for (int r = 0; r < 8; ++r)
      std::memcpy(block + 8 * r, strip + 10 * r + 1, 8 * sizeof(float));
    ForwardDctAan(block);
    float transposed[64];
    ForwardDctAanWide(strip + 1, 10, transposed);
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        ASSERT_EQ(std::bit_cast<uint32_t>(transposed[8 * c + r]),
                  std::bit_cast<uint32_t>(block[8 * r + c]))
            << "trial " << trial << " row " << r << " column " << c;
      }
    }
  }
}

}  // namespace
}  // namespace qvx
