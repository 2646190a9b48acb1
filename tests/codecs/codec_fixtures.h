// Fixtures shared by the decoder tests, and by the logo tests of both programs: patterned
// pictures, the "previous picture" that a refused file must leave in place, and small
// files whose headers claim sizes they do not hold.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/pixel_image.h"
#include "codecs/decoded_picture.h"
#include "tests/support/bmp_gif_writer.h"
#include "tests/support/libjpeg_encode.h"
#include "tests/support/tiff_writer.h"

namespace qvx::test {

// A picture whose pixels differ from their neighbours in all three channels, except the
// two top-left pixels, which are black like the corners of a fisheye shot.
inline PixelImage PatternPicture(int width, int height) {
  PixelImage picture;
  EXPECT_TRUE(picture.Allocate(width, height, kDecodedSpareRows, 0));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.At(x, y) = (uint32_t((x * 7 + y) & 0xFF) << 16) |
                         (uint32_t((y * 11 + 3 * x) & 0xFF) << 8) |
                         uint32_t((x + y * 5 + 9) & 0xFF);
    }
  }
  if (width > 0 && height > 0) picture.At(0, height - 1) = 0;
  if (width > 1 && height > 0) picture.At(1, height - 1) = 0;
  return picture;
}

inline constexpr uint32_t kPreviousPixel = 0x00ABCDEF;

// Puts a 4 x 3 picture of kPreviousPixel into `Decoded`.
inline void SetPreviousPicture() {
  ResetDecodedState();
  ASSERT_TRUE(Decoded.DecodedPicture.Allocate(4, 3, kDecodedSpareRows, 0));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x)
      Decoded.DecodedPicture.At(x, y) = kPreviousPixel;
  }
  Decoded.DecodedWidth = 4;
  Decoded.DecodedHeight = 3;
}

inline ::testing::AssertionResult PreviousPictureKept() {
  const PixelImage& p = Decoded.DecodedPicture;
  if (Decoded.DecodedWidth != 4 || Decoded.DecodedHeight != 3 || p.Width() != 4 ||
      p.Height() != 3 || p.At(3, 2) != kPreviousPixel) {
    return ::testing::AssertionFailure() << "the previous picture was replaced: now "
                                         << Decoded.DecodedWidth << " x " << Decoded.DecodedHeight;
  }
  return ::testing::AssertionSuccess();
}

// Whether `Decoded` is `expected` moved up by `rowOffset` rows, every other row black,
// spare rows included, and both sizes match the picture.
inline ::testing::AssertionResult DecodedHolds(const PixelImage& expected, int rowOffset = 0) {
  const PixelImage& got = Decoded.DecodedPicture;
  if (got.Width() != expected.Width() || Decoded.DecodedWidth != got.Width() ||
      Decoded.DecodedHeight != got.Height() || got.SpareRows() != kDecodedSpareRows) {
    return ::testing::AssertionFailure()
           << "decoded " << got.Width() << " x " << got.Height() << " (state says "
           << Decoded.DecodedWidth << " x " << Decoded.DecodedHeight << "), expected width "
           << expected.Width();
  }
  for (int y = 0; y < got.TotalRows(); ++y) {
    const int source = y - rowOffset;
    for (int x = 0; x < got.Width(); ++x) {
      const uint32_t want = source >= 0 && source < expected.Height() ? expected.At(x, source) : 0;
      if (got.At(x, y) != want) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                             << got.At(x, y) << ", expected " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A 16 x 16 JPEG whose frame header claims width x height pixels.
inline std::vector<uint8_t> JpegClaiming(int width, int height) {
  std::vector<uint8_t> file = EncodeWithLibjpeg(PatternPicture(16, 16).View());
  for (size_t i = 2; i + 8 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      file[i + 5] = static_cast<uint8_t>(height >> 8);
      file[i + 6] = static_cast<uint8_t>(height);
      file[i + 7] = static_cast<uint8_t>(width >> 8);
      file[i + 8] = static_cast<uint8_t>(width);
      return file;
    }
  }
  ADD_FAILURE() << "no frame header";
  return file;
}

// A 24-bit 4 x 3 BMP whose header claims `width` (a negative one included).
inline std::vector<uint8_t> BmpClaimingWidth(int32_t width) {
  std::vector<uint8_t> file = BmpBytes(PatternPicture(4, 3), 24);
  for (int k = 0; k < 4; ++k)
    file[18 + k] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (8 * k));
  return file;
}

// A TIFF that holds one row of `width` pixels and claims width x height.
inline std::vector<uint8_t> TiffOfOneRowClaiming(int width, int height) {
  TiffOptions options;
  options.entries = {{256, 4, 1, static_cast<uint32_t>(width)},
                     {257, 4, 1, static_cast<uint32_t>(height)}};
  return RgbTiffBytes(PatternPicture(width, 1).View(), options);
}

}  // namespace qvx::test
