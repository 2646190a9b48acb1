// The demo sets that scripts/run writes (bench/make_fisheye_set, frames 1200 high): the
// circle detection of each build reads the lens value that fits its demo, and the
// two-shot demo stitches without black in its seams around the horizon.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/circle_detection.h"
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

  const test::BuildForTest build_{2};
  test::RecordingHost host_;
  SettingsRecord saved_;
};

// Every column of both seams shows the scene, up to 40 degrees above and below the horizon
// with the lens value the detection reads (auto-lock on), up to 50 with the built-in one:
// no pixel there is as dark as the black around the circles, which the seams took in
// over their whole height when the detection read the demo 6.5 % high. (Nearer the
// zenith and the nadir the seams ask more than 180 degrees of a lens of 184, which no lens
// value gives.)
TEST_F(TwoShotDemo, ItsSeamsShowNoBlackAroundTheHorizon) {
  test::ScratchFolder folder;
  const std::vector<std::string> files =
      test::WriteFisheyeSet(folder.Path(), "shot", test::MakeEquirectPattern(2 * kDemoHeight),
                            GrainyDemoLens(2), 2, test::ShotFormat::Tiff);
  ASSERT_EQ(files.size(), 2u);
  // The pattern's darkest pixels, on its grid lines, keep about 20 in every channel.
  auto dark = [](uint32_t cell) {
    return (cell >> 16 & 255) < 12 && (cell >> 8 & 255) < 12 && (cell & 255) < 12;
  };
  struct Case {
    int autoLock;
    int degrees;  // the band checked, above and below the horizon
  } cases[] = {{1, 40}, {0, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoLock);
    Settings = BuiltInSettings(folder.Path());
    Settings.RunAutoPosition = c.autoLock;
    ASSERT_TRUE(test::LoadSet(files));
    test::StitchLoadedSet();

    const int s = Engine.FisheyeSize;
    const int overlap = Engine.HalfSize - Engine.Rect2X;
    const int band = s * c.degrees / 180;
    int darkCells = 0;
    for (int seamStart : {Engine.Rect2X, Engine.Rect1LeftHalfX}) {
      for (int y = s / 2 - band; y <= s / 2 + band; ++y)
        for (int x = seamStart; x <= seamStart + overlap; ++x)
          darkCells += dark(Engine.Panorama.At(x, y));
    }
    EXPECT_EQ(darkCells, 0) << "lens " << Settings.LensDistance;
  }
}

}  // namespace
}  // namespace qvx
