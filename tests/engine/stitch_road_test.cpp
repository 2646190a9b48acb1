#include <gtest/gtest.h>

#include "engine/settings_record.h"
#include "engine/state.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/recording_host.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stitch_road.h"

namespace qvx {
namespace {

// A set rendered from the pattern, stitched the way the program does after "Open
// Fisheyes" in the automatic mode with auto-lock on, comes back as the pattern.
//
// 800 x 600 shots (S = 600): the detection searches a row's left edge only from column
// 150 and its right edge up to W - 10, and finds an edge about 15 columns outside the
// disc, so a circle of 0.967 H fits those margins only off the middle of so small a frame
// (centred, from about H = 910 on); here it sits 70 pixels right of the middle and 3 below,
// as circles of lenses on adapters do.
TEST(StitchRoad, ThreeShotSetComesBackAsItsPattern) {
  test::RecordingHost host;
  test::ScratchFolder folder;
  Variant.FisheyeCount = 3;
  Settings = BuiltInSettings(folder.Path());
  Settings.RunAutoPosition = 1;
  test::FisheyeLens lens = test::CentredLens(600);
  lens.centreX += 70;
  lens.centreY -= 3;
  lens.verticalSqueeze = Settings.DistanceVert;  // the lens the built-in distances assume
  const PixelImage pattern = test::MakeEquirectPattern(1200);
  const std::vector<std::string> files =
      test::WriteFisheyeSet(folder.Path(), "set", pattern, lens, 3, test::ShotFormat::Jpeg, 95);
  ASSERT_EQ(files.size(), 3u);

  ASSERT_TRUE(test::LoadSet(files));
  test::StitchLoadedSet();

  // The centre as a pixel index (the circle's centre lies at index centre - 0.5). The
  // detected edges lie outside the disc, which widens the lens value (measured 0.998 for
  // the true 0.967) and moves the centre by a pixel or two (measured -0.5, +0.5).
  EXPECT_NEAR(Engine.DetectedCircleX, lens.centreX - 0.5, 2);
  EXPECT_NEAR(Engine.DetectedCircleY, lens.centreY - 0.5, 2);
  EXPECT_GE(Engine.DetectedLens, 0.967f);
  EXPECT_LE(Engine.DetectedLens, 0.967f + 0.035f);
  EXPECT_EQ(Engine.PanoramaWidth, 1200);
  EXPECT_EQ(Engine.PanoramaHeight, 600);

  // The band between 60 degrees north and south: rows S/2 - S/3 .. S/2 + S/3 - 1.
  // Measured 24.0 dB: the lens value the detection gives scales each shot by 3 % and the
  // seams blend the overlaps. Files 2 and 3 in each other's places measure 10.7 dB.
  const double psnr = test::BandPsnr(Engine.Panorama, pattern, 100, 499);
  EXPECT_GE(psnr, 23.0);
  Settings = BuiltInSettings("");
}

}  // namespace
}  // namespace qvx
