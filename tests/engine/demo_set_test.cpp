// The demo sets that scripts/run writes (bench/make_fisheye_set, frames 1200 high): the
// circle detection of each build reads the lens value that fits its demo, and the
// two-shot demo keeps black only where the manuals say, at the nadir and in its seams
// towards the poles; lens values that keep the rectangles inside the circle leave none.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/circle_detection.h"
#include "engine/panorama_save.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "tests/support/build_variant.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/recording_host.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stitch_road.h"

namespace qvx {
namespace {

constexpr int kDemoHeight = 1200;

test::FisheyeLens GrainyDemoLens(int fisheyes) {
  test::FisheyeLens lens = test::DemoLens(kDemoHeight, fisheyes);
  lens.grain = 12;
  return lens;
}

// Both demos fit the built-in lens value (the positioning dialog's start with auto-lock
// off) within 1 %, and each build's detection reads its demo within 3 % of that fit, the
// centre within 3 pixels. The two-shot demo once read 6.5 % high.
TEST(DemoSet, EachBuildDetectsTheLensValueThatFitsItsDemo) {
  const PixelImage pattern = test::MakeEquirectPattern(2 * kDemoHeight);
  for (int fisheyes : {3, 2}) {
    SCOPED_TRACE(fisheyes);
    const test::BuildForTest build(fisheyes);
    const test::FisheyeLens lens = GrainyDemoLens(fisheyes);
    const double fitting = test::FittingLensValue(lens, fisheyes);
    EXPECT_NEAR(fitting / BuiltInSettings("").LensDistance, 1.0, 0.01);

    std::vector<PixelImage> shots;
    for (double yaw : test::SetYaws(fisheyes))
      shots.push_back(test::RenderFisheyeShot(pattern, lens, yaw));
    const uint32_t* const cells[3] = {shots[0].FirstPixel(), shots[1].FirstPixel(),
                                      shots.back().FirstPixel()};
    const DetectedCircle circle =
        FindFisheyeCircle(cells, lens.frameWidth, lens.frameHeight, false);
    EXPECT_NEAR(circle.lens / fitting, 1.0, 0.03) << circle.lens << " for " << fitting;
    EXPECT_NEAR(circle.x, lens.centreX, 3);
    EXPECT_NEAR(circle.y, lens.centreY, 3);
  }
}

class TwoShotDemo : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = Settings; }
  void TearDown() override { Settings = saved_; }

  // Writes the set of `lens` and stitches it with the built-in settings, auto-lock, lens
  // value and square as `road` sets them.
  void Stitch(const test::FisheyeLens& lens, const std::function<void(SettingsRecord&)>& road) {
    const std::vector<std::string> files =
        test::WriteFisheyeSet(folder_.Path(), "shot", pattern_, lens, 2, test::ShotFormat::Tiff);
    ASSERT_EQ(files.size(), 2u);
    test::UseBuiltInSettings(folder_.Path());
    road(Settings);
    ASSERT_TRUE(test::LoadSet(files));
    test::StitchLoadedSet();
  }

  const test::BuildForTest build_{2};
  test::RecordingHost host_;
  SettingsRecord saved_;
  test::ScratchFolder folder_;
  const PixelImage pattern_ = test::MakeEquirectPattern(2 * kDemoHeight);
};

// As dark as the black around the circles: the pattern's darkest pixels, on its grid
// lines, keep about 20 in every channel.
bool Dark(uint32_t cell) {
  return (cell >> 16 & 255) < 12 && (cell >> 8 & 255) < 12 && (cell & 255) < 12;
}

// Whether panorama column x lies in the left or the right seam.
bool InASeam(int x) {
  const int overlap = Engine.HalfSize - Engine.Rect2X;
  return (x >= Engine.Rect2X && x <= Engine.HalfSize) ||
         (x >= Engine.Rect1LeftHalfX && x <= Engine.Rect1LeftHalfX + overlap);
}

// The dark cells of the saved frame: all of them, and those outside its bottom tenth (the
// nadir) and outside the seams' columns.
struct FrameDarkness {
  long cells = 0;
  long elsewhere = 0;
  long frameCells = 0;
};

FrameDarkness SavedFrameDarkness() {
  const int w = Engine.PanoramaWidth, h = Engine.PanoramaHeight;
  const int frameHeight = SaveFrameHeight(w);
  FrameDarkness darkness;
  darkness.frameCells = static_cast<long>(w) * frameHeight;
  for (int y = 1; y <= frameHeight; ++y) {
    const int row = SaveFrameSourceRow(y, frameHeight, h);
    for (int x = 1; x <= w; ++x) {
      if (row >= 1 && row <= h && !Dark(Engine.Panorama.At(x, row))) continue;
      ++darkness.cells;
      darkness.elsewhere += y > frameHeight / 10 && !InASeam(x);
    }
  }
  return darkness;
}

// With the lens value the detection reads and with the built-in one, the demo's
// rectangles (DemoLens) reach past its circle. Black stays where the manuals say: every
// column of both seams shows the scene up to 40 degrees above and below the horizon with
// the detected value (auto-lock on), up to 50 with the built-in one (the seams took in
// black over their whole height when the detection read the demo 6.5 % high); in the
// saved frame it lies only in the bottom tenth (the nadir) and in the seams, about 3.1 %
// and 2.4 % of its cells.
TEST_F(TwoShotDemo, ItKeepsBlackOnlyAtTheNadirAndInTheSeamsTowardsThePoles) {
  struct Case {
    int autoLock;
    int degrees;  // the band of the seams checked, above and below the horizon
  } cases[] = {{1, 40}, {0, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoLock);
    Stitch(GrainyDemoLens(2),
           [&c](SettingsRecord& record) { record.RunAutoPosition = c.autoLock; });

    const int s = Engine.FisheyeSize;
    const int band = s * c.degrees / 180;
    int darkCells = 0;
    for (int y = s / 2 - band; y <= s / 2 + band; ++y)
      for (int x = 1; x <= Engine.PanoramaWidth; ++x)
        darkCells += InASeam(x) && Dark(Engine.Panorama.At(x, y));
    EXPECT_EQ(darkCells, 0) << "lens " << Settings.LensDistance;

    const FrameDarkness frame = SavedFrameDarkness();
    EXPECT_EQ(frame.elsewhere, 0);
    EXPECT_LT(static_cast<double>(frame.cells) / frame.frameCells, 0.035) << frame.cells;
  }
}

// Lens values that keep the rectangles' borders inside the circle leave black only in the
// bottom row of the saved frame, as the three-shot demo's: the built-in 0.967 for two
// 190-degree lenses whose circles are 0.92 of the frame's height (the lens it fits, as the
// program starts, auto-lock off), and 0.955 for the demo with the square on its circle
// (a little below the 0.959 that fits the demo's 185 degrees).
TEST_F(TwoShotDemo, ALensValueThatKeepsTheBordersInsideTheCircleLeavesNoBlack) {
  test::FisheyeLens wideLens = GrainyDemoLens(2);
  wideLens.fieldOfView = 190;
  wideLens.diameter = 0.92 * kDemoHeight;
  EXPECT_NEAR(test::FittingLensValue(wideLens, 2), BuiltInSettings("").LensDistance, 0.002);
  struct Case {
    test::FisheyeLens lens;
    std::function<void(SettingsRecord&)> road;
  } cases[] = {
      {wideLens, [](SettingsRecord&) {}},
      {GrainyDemoLens(2),
       [](SettingsRecord& record) {
         record.LensDistance = 0.955f;
         record.CircleSquareX = 200;
         record.CircleSquareY = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lens.fieldOfView);
    Stitch(c.lens, c.road);
    EXPECT_LE(SavedFrameDarkness().cells, Engine.PanoramaWidth);
  }
}

}  // namespace
}  // namespace qvx
