/*
 * Checks the brightness and normalising steps on sets of three pictures, each held as a fisheye
 * square and a work rectangle. The brightness preview reads a square and writes its rectangle,
 * baking changes the squares themselves, and normalising scales the colour channels by their means
 * in a sample band so that the three pictures meet at one value. The tests fill the images with
 * known bytes, run a step and compare pixels. The last test runs the steps in sequence with one
 * worker and with the default count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/parallel.h"
#include "engine/colour.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "tests/engine/corrections_fixture.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

using test::Cells;
using test::Pixel;

// The arguments are not masked, so each must lie in 0..255 or it would spill into the next lane.
uint32_t Bgra(int b, int g, int r, int fourth) {
  return static_cast<uint32_t>(b | g << 8 | r << 16 | fourth << 24);
}
// Lanes count from the lowest byte: 0 blue, 1 green, 2 red, 3 the fourth byte. The cast drops the
// lanes above the wanted one.
int Byte(uint32_t cell, int lane) {
  return static_cast<uint8_t>(cell >> (8 * lane));
}
int Red(uint32_t cell) {
  return Byte(cell, 2);
}

// Cell i holds the bytes 4i, 4i + 1, 4i + 2, 4i + 3 (mod 256): every byte value occurs.
uint32_t ByteRampPixel(int c, int r, int s) {
  const int i = (r * s + c) * 4;
  return Bgra(i & 0xFF, (i + 1) & 0xFF, (i + 2) & 0xFF, (i + 3) & 0xFF);
}

bool AllCellsAre(const PixelImage& image, uint32_t value) {
  const std::vector<uint32_t> cells = Cells(image);
  return std::all_of(cells.begin(), cells.end(), [value](uint32_t v) { return v == value; });
}

TEST(Brightness, PreviewAddsTheOffsetToEveryByteOfOneRectangle) {
  struct Case {
    int brightness;
    int offset;
  };
  // 128 copies, 255 subtracts 127, 0 adds 128, the reset value 127 adds 1.
  for (const Case& tc : {Case{128, 0}, Case{255, -127}, Case{0, 128}, Case{127, 1}}) {
    SCOPED_TRACE(testing::Message() << "brightness " << tc.brightness);
    test::RecordingHost host;
    constexpr int s = 17;  // 289 cells: the packed loop and its byte tail both run
    test::SetUpSet(s);
    for (int k = 1; k <= 3; ++k) {
      test::FillPicture(FisheyeSquareOf(k), [](int c, int r) { return ByteRampPixel(c, r, s); });
    }
    // The brightness array counts from 0 and the pictures from 1, so index 1 belongs to picture 2,
    // the one previewed below.
    Engine.FisheyeBrightness[1] = tc.brightness;
    host.Clear();

    ApplyFisheyeBrightness(2);

    // The sliders are synchronised first, the panorama composed last.
    ASSERT_GE(host.calls.size(), 2u);
    EXPECT_EQ(host.calls.front(), "sync brightness sliders");
    EXPECT_EQ(host.Count("sync brightness sliders"), 1);
    EXPECT_EQ(host.Count("refresh panorama view"), 1);
    for (int r = 0; r < s; ++r) {
      for (int c = 0; c < s; ++c) {
        const uint32_t in = ByteRampPixel(c, r, s);
        for (int lane = 0; lane < 4; ++lane) {
          ASSERT_EQ(Byte(Pixel(WorkRectOf(2), c, r), lane),
                    std::clamp(Byte(in, lane) + tc.offset, 0, 255))
              << c << "," << r << " lane " << lane;
        }
        // The square must keep its input bytes: the preview starts from it each time, so offsets
        // do not add up over repeated previews.
        ASSERT_EQ(Pixel(FisheyeSquareOf(2), c, r), in);
      }
    }
    // The rectangles of pictures 1 and 3 still hold the zeros of the set-up, which shows that only
    // the requested one was written.
    EXPECT_TRUE(AllCellsAre(WorkRectOf(1), 0));
    EXPECT_TRUE(AllCellsAre(WorkRectOf(3), 0));
  }
}

TEST(Brightness, BakeAddsEachOffsetToItsSquareOnly) {
  test::RecordingHost host;
  constexpr int s = 9;
  test::SetUpSet(s);
  for (int k = 1; k <= 3; ++k) {
    // These bytes reach both clamps. With -100, blue 0 and green 100 end at 0 and red 200 at 100;
    // with +100, red 200 and the fourth byte 255 end at 255.
    test::FillPicture(FisheyeSquareOf(k), [](int c, int r) { return Bgra(0, 100, 200, 255); });
    test::FillPicture(WorkRectOf(k), [](int, int) { return 0x01020304u; });
  }
  Engine.FisheyeBrightness[0] = 127;  // +1
  Engine.FisheyeBrightness[1] = 228;  // -100
  Engine.FisheyeBrightness[2] = 28;   // +100
  host.Clear();

  BakeFisheyeBrightness();

  EXPECT_EQ(Pixel(FisheyeSquareOf(1), 4, 4), Bgra(1, 101, 201, 255));
  EXPECT_EQ(Pixel(FisheyeSquareOf(2), 0, 8), Bgra(0, 0, 100, 155));
  EXPECT_EQ(Pixel(FisheyeSquareOf(3), 8, 0), Bgra(100, 200, 255, 255));
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(Pixel(WorkRectOf(k), 3, 3), 0x01020304u);
  // The caller resets the values and the sliders.
  EXPECT_EQ(Engine.FisheyeBrightness[1], 228);
  EXPECT_EQ(host.Count("sync brightness sliders"), 0);
}

// A set of side s whose pictures have, in the sample band and almost everywhere else,
// blue 50, green 80 and red 100, 110, 120 (pictures 1, 2, 3); the bottom row starts with
// the red values of `probes`. The fourth byte is 7.
constexpr int kProbeCount = 3;
// The probes sit in row 0, below the sample band, so their extreme values test scaling and
// clamping without shifting the measured mean.
void FillNormalizeFixture(PixelImage& picture, int band_red, const int (&probes)[kProbeCount]) {
  test::FillPicture(picture, [&](int c, int r) {
    const int red = r == 0 && c < kProbeCount ? probes[c] : band_red;
    return Bgra(50, 80, red, 7);
  });
}

constexpr int kBandRed[3] = {100, 110, 120};
constexpr int kProbes[3][kProbeCount] = {{100, 220, 0}, {110, 200, 250}, {120, 200, 255}};
// Factors 1.221, 1.11 and 1.0175 for red, 1.11 for blue and green.
constexpr int kNormalizedProbes[3][kProbeCount] = {{122, 255, 0}, {122, 222, 255}, {122, 204, 255}};

void ExpectNormalized(const PixelImage& picture, int k) {
  for (int c = 0; c < kProbeCount; ++c) {
    EXPECT_EQ(Red(Pixel(picture, c, 0)), kNormalizedProbes[k - 1][c]) << "picture " << k;
  }
  const int s = picture.Width();
  // The far corner holds the band colour: blue 50 x 1.11 = 55.5 gives 56 and green 80 x 1.11 =
  // 88.8 gives 89. The fourth byte is not scaled and keeps its 7.
  EXPECT_EQ(Pixel(picture, s - 1, s - 1), Bgra(56, 89, 122, 7)) << "picture " << k;
}

void ExpectUnchanged(const PixelImage& picture, int k) {
  for (int c = 0; c < kProbeCount; ++c) {
    EXPECT_EQ(Red(Pixel(picture, c, 0)), kProbes[k - 1][c]) << "picture " << k;
  }
  const int s = picture.Width();
  EXPECT_EQ(Pixel(picture, s - 1, s - 1), Bgra(50, 80, kBandRed[k - 1], 7)) << "picture " << k;
}

TEST(Normalize, MovesEveryChannelMeanToTheCommonTarget) {
  // Side 420: the band is rows 220..420 and columns 200..220.
  constexpr int s = 420;
  // Marks the images that are not measured, so that a stray write to them shows up.
  constexpr uint32_t kPreview = 0x00123456;
  for (int from_squares : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "fromSquares " << from_squares);
    test::RecordingHost host;
    test::SetUpSet(s);
    for (int k = 1; k <= 3; ++k) {
      // 0 measures and changes the work rectangles; 1 and 2 do the same to the squares.
      PixelImage& measured = from_squares != 0 ? FisheyeSquareOf(k) : WorkRectOf(k);
      PixelImage& other = from_squares != 0 ? WorkRectOf(k) : FisheyeSquareOf(k);
      FillNormalizeFixture(measured, kBandRed[k - 1], kProbes[k - 1]);
      test::FillPicture(other, [](int, int) { return kPreview; });
    }

    NormalizeFisheyeColours(from_squares);

    for (int k = 1; k <= 3; ++k) {
      if (from_squares == 0) {
        ExpectNormalized(WorkRectOf(k), k);
        EXPECT_EQ(Pixel(FisheyeSquareOf(k), 5, 5), kPreview);
      } else {
        ExpectNormalized(FisheyeSquareOf(k), k);
        // 1 copies the squares over the rectangles (spare rows excluded); 2 does not.
        const std::vector<uint32_t> square = Cells(FisheyeSquareOf(k));
        const std::vector<uint32_t> rect = Cells(WorkRectOf(k));
        if (from_squares == 1) {
          EXPECT_TRUE(std::equal(square.begin(), square.begin() + s * s, rect.begin()));
        } else {
          EXPECT_EQ(Pixel(WorkRectOf(k), 5, 5), kPreview);
        }
      }
    }
  }
}

TEST(Normalize, LeavesPicturesWithoutAMeasurableBandAsTheyAre) {
  {
    SCOPED_TRACE("side 399: the band has no column");
    test::RecordingHost host;
    // The band covers columns 200 to s - 200. For 399 that would be 200 to 199, which is empty;
    // for 400 it is column 200 alone, with rows 200 to 400.
    test::SetUpSet(399);
    for (int k = 1; k <= 3; ++k)
      FillNormalizeFixture(FisheyeSquareOf(k), kBandRed[k - 1], kProbes[k - 1]);
    NormalizeFisheyeColours(2);
    for (int k = 1; k <= 3; ++k)
      ExpectUnchanged(FisheyeSquareOf(k), k);
  }
  {
    SCOPED_TRACE("side 400: the band is one column of 201 pixels");
    test::RecordingHost host;
    test::SetUpSet(400);
    for (int k = 1; k <= 3; ++k)
      FillNormalizeFixture(FisheyeSquareOf(k), kBandRed[k - 1], kProbes[k - 1]);
    NormalizeFisheyeColours(2);
    for (int k = 1; k <= 3; ++k)
      ExpectNormalized(FisheyeSquareOf(k), k);
  }
  {
    SCOPED_TRACE("picture 2 has a red band mean of 0");
    test::RecordingHost host;
    constexpr int s = 420;
    test::SetUpSet(s);
    FillNormalizeFixture(FisheyeSquareOf(1), 100, kProbes[0]);
    // A band mean of 0 allows no factor. The whole picture is then left alone, its measurable blue
    // and green included, but its 0 still counts in the common red target.
    FillNormalizeFixture(FisheyeSquareOf(2), 0, kProbes[1]);
    FillNormalizeFixture(FisheyeSquareOf(3), 120, kProbes[2]);
    const std::vector<uint32_t> picture2 = Cells(FisheyeSquareOf(2));

    NormalizeFisheyeColours(2);

    EXPECT_EQ(Cells(FisheyeSquareOf(2)), picture2);
    // The others meet at 0.37 x (100 + 0 + 120) = 81.4.
    EXPECT_EQ(Red(Pixel(FisheyeSquareOf(1), 0, 0)), 81);
    // The factor is 81.4 / 100 = 0.814, and 220 x 0.814 = 179.08.
    EXPECT_EQ(Red(Pixel(FisheyeSquareOf(1), 1, 0)), 179);
    EXPECT_EQ(Red(Pixel(FisheyeSquareOf(3), 0, 0)), 81);
  }
}

TEST(Normalize, RunsAfterALoadOnlyWhenTheSettingsAskForIt) {
  for (int normalize : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "Normalize " << normalize);
    test::RecordingHost host;
    Settings.Normalize = normalize;
    test::SetUpSet(420);
    for (int k = 1; k <= 3; ++k)
      FillNormalizeFixture(FisheyeSquareOf(k), kBandRed[k - 1], kProbes[k - 1]);

    ApplyAutoNormalize();

    for (int k = 1; k <= 3; ++k) {
      if (normalize == 1) {
        ExpectNormalized(FisheyeSquareOf(k), k);
        // The rectangles get the normalised pixels too, as with mode 1 of NormalizeFisheyeColours.
        ExpectNormalized(WorkRectOf(k), k);
      } else {
        ExpectUnchanged(FisheyeSquareOf(k), k);
        EXPECT_TRUE(AllCellsAre(WorkRectOf(k), 0));
      }
    }
    // Settings is global, so the switch must be off again for the tests that follow.
    Settings.Normalize = 0;
  }
}

TEST(ColourSteps, GiveTheSameBytesOnEveryCoreCount) {
  std::vector<uint32_t> results[2];
  // Read before the first pass sets the count to 1; needed for the second pass and for the restore
  // at the end.
  const int default_workers = WorkerCount();
  for (int pass = 0; pass < 2; ++pass) {
    SetWorkerCount(pass == 0 ? 1 : default_workers);
    test::RecordingHost host;
    // Side 403 gives a band of columns 200 to 203, so normalising has something to measure, and an
    // odd number of rows to share among the workers.
    test::SetUpSet(403);
    for (int k = 1; k <= 3; ++k)
      test::FillRandom(FisheyeSquareOf(k), 30 + k);
    Engine.FisheyeBrightness[0] = 90;
    Engine.FisheyeBrightness[2] = 200;

    // Each step works on the result of the one before: the preview for picture 1 reads its
    // normalised square, and baking then changes the squares.
    NormalizeFisheyeColours(1);
    ApplyFisheyeBrightness(1);
    BakeFisheyeBrightness();

    for (int k = 1; k <= 3; ++k) {
      for (const PixelImage* image : {&FisheyeSquareOf(k), &WorkRectOf(k)}) {
        const std::vector<uint32_t> cells = Cells(*image);
        // Squares and rectangles of all three pictures go into one list, so a single comparison
        // covers every image of the set.
        results[pass].insert(results[pass].end(), cells.begin(), cells.end());
      }
    }
  }
  SetWorkerCount(default_workers);
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace
}  // namespace qvx
