// The aspect step: pictures of about 3:2 gain black rows below and above to become 4:3.
#include <gtest/gtest.h>

#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "tests/codecs/codec_fixtures.h"

namespace qvx::test {
namespace {

void PutInDecoded(PixelImage picture) {
  ResetDecodedState();
  Decoded.DecodedWidth = picture.Width();
  Decoded.DecodedHeight = picture.Height();
  Decoded.DecodedPicture = std::move(picture);
}

TEST(PadToFourThirds, MovesEveryPixelUpByTheOffsetAndBlackensTheRest) {
  PutInDecoded(PatternPicture(150, 100));
  PadToFourThirds();
  // 150 / 100 x 100 / 1.333333 = 112.5001 -> 113; o = (13 / 2 - 1) = 5.5 -> 6.
  EXPECT_EQ(Decoded.DecodedHeight, 113);
  EXPECT_TRUE(DecodedHolds(PatternPicture(150, 100), 6));
}

TEST(PadToFourThirds, NewHeightAndOffsetFollowTheRatio) {
  struct Case {
    int width, height;
    int paddedHeight, offset;  // offset -1: not padded
  } cases[] = {
      {1500, 1000, 1125, 62},   // o = 61.5, to the even neighbour
      {3000, 2000, 2250, 124},  // 124 rows below, 126 above
      {4500, 3000, 3375, 186},  // o = 186.5, to the even neighbour
      {1512, 1000, 1134, 66},
      {148, 100, 100, -1},  // exactly 1.48 and 1.52 lie outside the strict bounds
      {152, 100, 100, -1},
      {1000, 1500, 1500, -1},  // portrait, 4:3 and square pictures stay as they are
      {1600, 1200, 1200, -1},
      {500, 500, 500, -1},
      {6, 4, 5, 0},  // o = -0.5 rounds to 0
      {3, 2, 2, 0},  // h' = h gives o = -1: the picture keeps its bottom row at row 0
  };
  constexpr uint32_t kBottom = 0x111111, kTop = 0x222222;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    PixelImage picture;
    ASSERT_TRUE(picture.Allocate(c.width, c.height, kDecodedSpareRows, 0));
    for (int x = 0; x < c.width; ++x) {
      picture.At(x, 0) = kBottom;
      picture.At(x, c.height - 1) = kTop;
    }
    PutInDecoded(std::move(picture));
    PadToFourThirds();

    const PixelImage& padded = Decoded.DecodedPicture;
    ASSERT_EQ(Decoded.DecodedWidth, c.width);
    ASSERT_EQ(Decoded.DecodedHeight, c.paddedHeight);
    ASSERT_EQ(padded.Width(), c.width);
    ASSERT_EQ(padded.Height(), c.paddedHeight);
    ASSERT_EQ(padded.SpareRows(), kDecodedSpareRows);
    const int o = std::max(c.offset, 0);
    for (int y = 0; y < padded.TotalRows(); ++y) {
      const uint32_t want = y == o ? kBottom : y == o + c.height - 1 ? kTop : 0;
      if (y > o && y < o + c.height - 1) continue;
      for (int x = 0; x < c.width; x += std::max(1, c.width / 7)) {
        ASSERT_EQ(padded.At(x, y), want) << "row " << y << " column " << x;
      }
    }
  }
}

TEST(PadToFourThirds, LeavesAnEmptyPictureAlone) {
  ResetDecodedState();
  PadToFourThirds();
  EXPECT_TRUE(Decoded.DecodedPicture.Empty());
  EXPECT_EQ(Decoded.DecodedHeight, 0);
}

}  // namespace
}  // namespace qvx::test
