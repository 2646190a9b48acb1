// The two-fisheye build's panorama: its geometry and projection scale, the preview and
// commits over two rectangles, placement and the two seams, colour, brightness and undo,
// and a rendered two-shot set stitched end to end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/constants.h"
#include "base/parallel.h"
#include "engine/auto_mode.h"
#include "engine/colour.h"
#include "engine/compose.h"
#include "engine/projection.h"
#include "engine/rotation.h"
#include "engine/seams.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "tests/engine/compose_fixture.h"
#include "tests/support/build_variant.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/recording_host.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stitch_road.h"

namespace qvx {
namespace {

using test::Cells;
using test::Fill;
using test::FillNoise;
using test::kUntouched;

uint32_t Grey(int v) {
  return Rgb(v, v, v);
}

// A two-fisheye set of side s at its home positions (settings offset 0), colour offsets
// zero and every panorama picture pixel kUntouched.
class TwoFisheyes : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = Settings; }
  void TearDown() override { Settings = saved_; }

  void SetUpSet(int s) {
    Settings.Rect2XOffset = 0;
    ASSERT_TRUE(AllocateWorkImages(s, s));
    for (int32_t& c : Engine.ColourAdjust)
      c = 128;
    UpdateColourOffsets();
    Fill(Engine.Panorama, kUntouched);
  }

  const test::BuildForTest two_{2};
  test::RecordingHost host_;

 private:
  SettingsRecord saved_;
};

TEST_F(TwoFisheyes, GeometryOfTheSide) {
  struct Case {
    int s, half, width, leftHalfX, rect2x;
  };
  const Case cases[] = {
      {1000, 500, 1900, 1400, 450},
      {1005, 502, 1909, 1407, 452},  // 1909.5 and 502.5 fall to the lower (even) integer
      {1215, 608, 2308, 1700, 547},
      {7, 4, 13, 9, 3},
      {9, 4, 17, 13, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "S " << c.s);
    SetUpSet(c.s);
    EXPECT_EQ(Engine.HalfSize, c.half);
    EXPECT_EQ(Engine.PanoramaWidth, c.width);
    EXPECT_EQ(Engine.PanoramaHeight, c.s);
    EXPECT_EQ(Engine.Rect1LeftHalfX, c.leftHalfX);
    EXPECT_EQ(Engine.Rect2X, c.rect2x);
    EXPECT_EQ(Engine.Rect2Y, 1);
    EXPECT_EQ(Engine.Panorama.Width(), c.width);
    EXPECT_EQ(Engine.ImpositionMask.Width(), c.width);
  }
  Settings.Rect2XOffset = 20;
  ASSERT_TRUE(AllocateWorkImages(1000, 1000));
  EXPECT_EQ(Engine.Rect2X, 470);
}

// Two fisheye sides per angle range, not the narrower panorama: a rectangle spans the same
// angles as in the three-fisheye build.
TEST_F(TwoFisheyes, ProjectionScalesFollowTwoSides) {
  SetUpSet(1000);
  Engine.AngleRange = 2.0 * static_cast<double>(kPiF);
  Engine.DistanceVert = 0.5f;
  UpdateProjectionScales();
  const float perRadian = static_cast<float>(2000.0L / static_cast<long double>(Engine.AngleRange));
  EXPECT_EQ(Engine.PixelsPerRadian, perRadian);
  EXPECT_EQ(Engine.RadiansPerPixel, 1.0f / perRadian);
  EXPECT_EQ(Engine.FisheyeScaleY, perRadian / 0.5f);
  EXPECT_EQ(Engine.FisheyeScaleX, perRadian);
}

// Which rectangles the preview and the commits reach: a rectangle that was handled no
// longer holds the marker its working picture was filled with.
constexpr uint32_t kMarker = 0x00ABCDEF;

std::vector<bool> RectanglesReached() {
  std::vector<bool> reached;
  const int mid = Engine.FisheyeSize / 2;
  for (int k = 1; k <= 3; ++k)
    reached.push_back(WorkRectOf(k).At(mid, mid) != kMarker);
  return reached;
}

void MarkRectangles() {
  for (int k = 1; k <= 3; ++k) {
    Fill(FisheyeSquareOf(k), Grey(40 * k));
    Fill(WorkRectOf(k), kMarker);
  }
}

TEST_F(TwoFisheyes, PreviewAndCommitsReachRectanglesOneAndTwoOnly) {
  struct Case {
    const char* name;
    int projectionDone, multiMode, workArea;
    std::vector<bool> preview, commit;
  };
  const Case cases[] = {
      {"first projection", 0, 0, 3, {true, true, false}, {true, true, false}},
      {"work area 2", 1, 0, 2, {true, true, false}, {true, false, false}},
      {"work area 3", 1, 0, 3, {true, true, false}, {false, true, false}},
      {"work area 4 names no rectangle", 1, 0, 4, {true, true, false}, {false, false, false}},
      {"multi mode", 1, 1, 2, {true, true, false}, {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpSet(64);
    Engine.AngleRange = 2.0 * static_cast<double>(kPiF);
    Engine.ProjectionDone = c.projectionDone;
    Engine.MultiMode = c.multiMode;
    Engine.WorkArea = c.workArea;

    MarkRectangles();
    ApplyStitchAdjustments();
    EXPECT_EQ(RectanglesReached(), c.preview) << "preview";

    MarkRectangles();
    ProjectFisheyesFull();
    EXPECT_EQ(RectanglesReached(), c.commit) << "full projection";

    Engine.ProjectionDone = c.projectionDone;
    Engine.MultiMode = c.multiMode;
    Engine.WorkArea = c.workArea;
    MarkRectangles();
    TransformFisheyes(1);
    if (c.projectionDone == 0) continue;  // the commit does not look at ProjectionDone
    EXPECT_EQ(RectanglesReached(), c.commit) << "committed rotation";
  }
}

// S = 2000: the left seam covers X = 900..1000 and the right seam X = 2800..2900, both
// with ov = 100 and the squared ramp weight; rectangle 3 is never placed.
TEST_F(TwoFisheyes, TwoSeamsWithTheSquaredRamp) {
  SetUpSet(2000);
  ASSERT_EQ(Engine.Rect2X, 900);
  ASSERT_EQ(Engine.Rect1LeftHalfX, 2800);
  Fill(WorkRectOf(1), Grey(0));
  Fill(WorkRectOf(2), Grey(200));
  Fill(WorkRectOf(3), Grey(77));
  Engine.Rect3X = 300;
  Engine.SeamSize = 0.10f;
  ComposePanorama();

  struct Column {
    int x;
    uint32_t value;
  };
  const Column columns[] = {
      {899, Grey(0)},     // rectangle 1's right half
      {900, Grey(0)},     // left seam, t = 0
      {950, Grey(50)},    // t = 0.5: w = 0.5, w2 = 0.25 (the linear ramp gives 100)
      {1000, Grey(200)},  // t = 1
      {1001, Grey(200)},  // rectangle 2
      {2799, Grey(200)}, {2800, Grey(200)},  // right seam, t = 0.99
      {2849, Grey(50)},                      // t = 0.5
      {2900, Grey(0)},                       // t just below 0
      {2901, Grey(0)},                       // rectangle 1's left half
      {3800, Grey(0)},
  };
  for (const Column& c : columns)
    EXPECT_EQ(Engine.Panorama.At(c.x, 1000), c.value) << "X " << c.x;
  const std::vector<uint32_t> cells = Cells(Engine.Panorama);
  EXPECT_EQ(std::count(cells.begin(), cells.end(), Grey(77)), 0);
}

TEST_F(TwoFisheyes, LeftSeamReadsRectangleTwoWhereItIsPlaced) {
  SetUpSet(200);  // HalfSize 100, Rect2X 90
  Fill(WorkRectOf(1), Grey(0));
  for (int r = 1; r <= 200; ++r) {
    for (int c = 1; c <= 200; ++c)
      WorkRectOf(2).At(c, r) = Rgb(1, r, c);
  }
  Engine.Rect2Y = 5;
  Engine.SeamSize = 0.10f;
  ComposePanorama();
  for (int y : {6, 100, 200}) {
    for (int x = 99; x <= 101; ++x)  // t >= 0.9 at x = 99: pure rectangle 2
      EXPECT_EQ(Engine.Panorama.At(x, y), WorkRectOf(2).At(x - 90 + 1, y - 5)) << x << "," << y;
  }
  // Rows below rectangle 2 are not blended: rectangle 1 ends at column 99 there.
  EXPECT_EQ(Engine.Panorama.At(100, 5), kUntouched);
  EXPECT_EQ(Engine.Panorama.At(99, 5), Grey(0));
}

struct PenCase {
  const char* name;
  int x;
  int pen;
  uint32_t expected;
};

TEST_F(TwoFisheyes, PensPullTowardTheirRectangleOnBothSeams) {
  const PenCase cases[] = {
      {"left seam, pen 2 toward rectangle 2", 90, 2, Grey(200)},
      {"left seam, pen 3 has no effect", 90, 3, Grey(0)},
      {"left seam, pen 1 keeps rectangle 1", 90, 1, Grey(0)},
      {"right seam, pen 1 toward rectangle 1", 280, 1, Grey(0)},
      {"right seam, pen 3 has no effect", 280, 3, Grey(200)},
      {"right seam, pen 2 keeps rectangle 2", 280, 2, Grey(200)},
  };
  for (const PenCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpSet(200);  // left seam 90..100 (ov 10), right seam 280..290 (ov 10)
    ASSERT_EQ(Engine.Rect1LeftHalfX, 280);
    Fill(WorkRectOf(1), Grey(0));
    Fill(WorkRectOf(2), Grey(200));
    Fill(WorkRectOf(3), Grey(77));
    Engine.SeamSize = 0.10f;
    Engine.ClearLogicOn = 1;
    Engine.ImpositionMask.At(c.x, 100) = ImpositionMaskCell(c.pen, 255);
    ComposePanorama();
    EXPECT_EQ(Engine.Panorama.At(c.x, 100), c.expected);
  }
}

// Rectangle 2 at or past HalfSize: the left seam is one column of rectangle 2, or none.
TEST_F(TwoFisheyes, LeftSeamWithoutOverlap) {
  for (int past : {0, 1, 30}) {
    SCOPED_TRACE(testing::Message() << "Rect2X = HalfSize + " << past);
    SetUpSet(200);
    FillNoise(WorkRectOf(1), 1);
    FillNoise(WorkRectOf(2), 2);
    Engine.Rect2X = Engine.HalfSize + past;
    Engine.SeamSize = 0.10f;
    const std::vector<uint32_t> before = Cells(Engine.Panorama);
    BlendLeftSeam();
    const std::vector<uint32_t> after = Cells(Engine.Panorama);
    for (int y = 1; y <= 200; ++y) {
      for (int x = 1; x <= Engine.PanoramaWidth; ++x) {
        const size_t i = static_cast<size_t>(y - 1) * Engine.PanoramaWidth + (x - 1);
        if (past == 0 && x == Engine.HalfSize && y >= 2) {
          ASSERT_EQ(after[i], WorkRectOf(2).At(1, y - 1)) << x << "," << y;
        } else {
          ASSERT_EQ(after[i], before[i]) << x << "," << y;
        }
      }
    }
  }
}

// S = 203: HalfSize is 102, so the left seam's last column would read rectangle 1's
// column 204, the first pixel of the next row; it reads column 203.
TEST_F(TwoFisheyes, LeftSeamReadsNoPixelOfTheNextRow) {
  for (int morph = 0; morph <= 1; ++morph) {
    SCOPED_TRACE(testing::Message() << "morph " << morph);
    SetUpSet(203);
    ASSERT_EQ(Engine.HalfSize, 102);
    Fill(WorkRectOf(1), Grey(10));
    for (int r = 1; r <= 203; ++r) {
      WorkRectOf(1).At(1, r) = Grey(90);
      WorkRectOf(1).At(203, r) = Grey(30);
    }
    Fill(WorkRectOf(2), Grey(200));
    Engine.MorphMode = morph;
    Engine.ClearLogicOn = 1;
    Fill(Engine.ImpositionMask, ImpositionMaskCell(1, 255));  // every pixel pulled to A
    BlendLeftSeam();
    EXPECT_EQ(Engine.Panorama.At(102, 50), morph ? Grey(115) : Grey(30));
  }
}

TEST_F(TwoFisheyes, AllCoresGiveTheSingleCoreResultBitForBit) {
  const int saved = WorkerCount();
  for (int s : {301, 303}) {
    SCOPED_TRACE(testing::Message() << "S " << s);
    SetUpSet(s);
    for (int k = 1; k <= 3; ++k)
      FillNoise(WorkRectOf(k), k);
    PixelView mask = Engine.ImpositionMask.View();
    for (int r = 0; r < mask.height; ++r) {
      for (int c = 0; c < mask.width; ++c)
        mask.At(c, r) =
            (c / 3 + r / 5) % 3 == 0 ? ImpositionMaskCell((c + r) % 4, (c * r) % 256) : 0;
    }
    Engine.ClearLogicOn = 1;
    Engine.SeamSize = 0.25f;
    Engine.Rect2Y = -3;
    Engine.ColourAdjust[1] = 100;
    const std::vector<uint32_t> before = Cells(Engine.Panorama);
    SetWorkerCount(1);
    ComposePanorama();
    const std::vector<uint32_t> single = Cells(Engine.Panorama);
    std::copy(before.begin(), before.end(), Engine.Panorama.FirstPixel());
    SetWorkerCount(std::max(saved, 4));
    ComposePanorama();
    EXPECT_EQ(Cells(Engine.Panorama), single);
  }
  SetWorkerCount(saved);
}

// Green band means 100 and 120 meet at 0.51 x 220 = 112.2: factors 1.122 and 0.935.
// Picture 3 is neither measured nor changed.
TEST_F(TwoFisheyes, NormalisationOverTwoPictures) {
  SetUpSet(420);
  const int green[3] = {100, 120, 7};
  for (int k = 1; k <= 3; ++k) {
    Fill(FisheyeSquareOf(k), Rgb(50, green[k - 1], 50));
    FisheyeSquareOf(k).At(1, 1) = Rgb(50, 200, 50);  // outside the band
  }
  const std::vector<uint32_t> square3 = Cells(FisheyeSquareOf(3));
  NormalizeFisheyeColours(1);
  // Red and blue: means 50 and 50 meet at 51.
  EXPECT_EQ(FisheyeSquareOf(1).At(300, 300), Rgb(51, 112, 51));
  EXPECT_EQ(FisheyeSquareOf(1).At(1, 1), Rgb(51, 224, 51));  // 224.4
  EXPECT_EQ(FisheyeSquareOf(2).At(300, 300), Rgb(51, 112, 51));
  EXPECT_EQ(FisheyeSquareOf(2).At(1, 1), Rgb(51, 187, 51));  // 187.0
  EXPECT_EQ(WorkRectOf(1).At(300, 300), Rgb(51, 112, 51));
  EXPECT_EQ(Cells(FisheyeSquareOf(3)), square3);
  EXPECT_EQ(WorkRectOf(3).At(300, 300), 0u);
}

TEST_F(TwoFisheyes, BrightnessBakeAndUndoTouchRectanglesOneAndTwo) {
  SetUpSet(32);
  for (int k = 1; k <= 3; ++k)
    Fill(FisheyeSquareOf(k), Grey(10));
  Engine.FisheyeBrightness[0] = 127;  // +1
  Engine.FisheyeBrightness[1] = 100;  // +28
  Engine.FisheyeBrightness[2] = 50;
  BakeFisheyeBrightness();
  EXPECT_EQ(FisheyeSquareOf(1).At(5, 5), 0x010B0B0Bu);  // the fourth byte too
  EXPECT_EQ(FisheyeSquareOf(2).At(5, 5), 0x1C262626u);
  EXPECT_EQ(FisheyeSquareOf(3).At(5, 5), Grey(10));

  Fill(WorkRectOf(3), kMarker);
  UndoAdjustments();
  EXPECT_EQ(Cells(WorkRectOf(1)), Cells(FisheyeSquareOf(1)));
  EXPECT_EQ(Cells(WorkRectOf(2)), Cells(FisheyeSquareOf(2)));
  EXPECT_EQ(WorkRectOf(3).At(5, 5), kMarker);
}

// The peak signal-to-noise ratio of panorama columns x0..x1 (1-based) against pattern
// columns x0 + shift.., over the pattern rows firstRow..lastRow (0-based).
double ColumnsPsnr(const PixelImage& pattern, int x0, int x1, int shift, int firstRow,
                   int lastRow) {
  const int w = pattern.Width();
  double squares = 0;
  long count = 0;
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int x = x0; x <= x1; ++x) {
      const uint32_t p = Engine.Panorama.At(x, r + 1);
      const uint32_t q = pattern.FirstPixel()[static_cast<size_t>(r) * w + (x - 1 + shift) % w];
      for (int lane = 0; lane <= 16; lane += 8) {
        const double d = static_cast<double>((p >> lane) & 255) - ((q >> lane) & 255);
        squares += d * d;
        ++count;
      }
    }
  }
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * count / squares);
}

// A rendered two-shot set (yaws 0 and 180 degrees) stitched as the program does: file 1
// is rectangle 1, split at the panorama's ends, file 2 rectangle 2 in the middle. Each
// rectangle's columns show the pattern, each part shifted by the tenth of a side the
// panorama is narrower than a full turn of 2 S columns.
TEST_F(TwoFisheyes, RenderedTwoShotSetComesBackAsItsPattern) {
  test::ScratchFolder folder;
  test::UseBuiltInSettings(folder.Path());
  const test::FisheyeLens lens = test::OffCentreLens(600, Settings.DistanceVert);
  // The square on the circle by hand, with the true lens value: the detection of this
  // build widens the diameter of two shots by 8 %, which a rendered lens does not need.
  Settings.RunAutoPosition = 0;
  Settings.CircleSquareX = 170;  // 800 x 600 frame, centre at 470, 297 from the bottom
  Settings.CircleSquareY = 3;
  Settings.LensDistance = 0.967f;
  const PixelImage pattern = test::MakeEquirectPattern(1200);
  const std::vector<std::string> files =
      test::WriteFisheyeSet(folder.Path(), "two", pattern, lens, 2, test::ShotFormat::Tiff);
  ASSERT_EQ(files.size(), 2u);
  ASSERT_TRUE(test::LoadSet(files));
  test::StitchLoadedSet();

  ASSERT_EQ(Engine.PanoramaWidth, 1140);
  ASSERT_EQ(Engine.HalfSize, 300);
  ASSERT_EQ(Engine.Rect2X, 270);
  // Away from the seams, in the band between 60 degrees north and south: rectangle 1's
  // right half (X 1..240), rectangle 2 (X 330..810, centred on yaw 180 at panorama column
  // 570, pattern column 600) and rectangle 1's left half (X 900..1140, pattern column
  // X + 60); each is one column left of the pattern, as in the three-fisheye build.
  // Measured 26.8, 28.5 and 27.1 dB; without the shifts 21.9 and 18.5 dB, files 1 and 2
  // in each other's places 8.4 dB.
  EXPECT_GE(ColumnsPsnr(pattern, 1, 240, 1, 100, 499), 25.0);
  EXPECT_GE(ColumnsPsnr(pattern, 330, 810, 31, 100, 499), 25.0);
  EXPECT_GE(ColumnsPsnr(pattern, 900, 1140, 61, 100, 499), 25.0);
}

}  // namespace
}  // namespace qvx
