// Fixtures of the converter's tests: logo pictures as JPEG files, and a clean converter
// state with its source buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/pixel_image.h"
#include "converter/converter_state.h"
#include "converter/logo_band.h"
#include "platform/files.h"
#include "tests/support/libjpeg_encode.h"

namespace qvx::test {

// A width x height picture filled by `colour(c, r)` (r counted from the bottom), as a
// lossless-enough JPEG file (quality 100, no subsampling).
template <typename Colour>
std::vector<uint8_t> LogoJpeg(int width, int height, const Colour& colour) {
  PixelImage picture;
  EXPECT_TRUE(picture.Allocate(width, height, 0, 0));
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      picture.At(c, r) = colour(c, r);
  LibjpegOptions options;
  options.quality = 100;
  options.subsample420 = false;
  return EncodeWithLibjpeg(picture.View(), options);
}

inline std::vector<uint8_t> UniformLogoJpeg(int width, int height, uint32_t colour) {
  return LogoJpeg(width, height, [colour](int, int) { return colour; });
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(platform::WriteWholeFile(path, bytes.data(), bytes.size())) << path;
}

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConverterState();
    ResetBandState();
    ASSERT_TRUE(CreateSourceBuffer());
  }
  void TearDown() override {
    ResetConverterState();
    ResetBandState();
  }

  // Fills the source buffer as a 500 x 500 picture loaded top row first would.
  template <typename Colour>
  void SetSource(const Colour& colour) {
    for (int r = 0; r < kLogoSide; ++r)
      for (int c = 0; c < kLogoSide; ++c)
        Converter.LogoSourceBuffer.At(c, r) = colour(c, r);
    Converter.SourceWidth = Converter.SourceHeight = kLogoSide;
  }
};

}  // namespace qvx::test
