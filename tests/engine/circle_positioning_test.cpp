/*
 * Checks how a detected circle becomes the position of the cut square and the lens value. The
 * tests put their inputs into the global Settings and Engine, open positioning with
 * BeginCirclePositioning, and read back what painting, moving, stepping or accepting left there.
 * Because those globals outlive a test, the fixture puts the built-in settings back before and
 * after each one.
 */
#include "engine/circle_positioning.h"

#include <gtest/gtest.h>

#include "engine/settings_record.h"
#include "engine/state.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

class CirclePositioningTest : public ::testing::Test {
 protected:
  void SetUp() override { Settings = BuiltInSettings(""); }
  void TearDown() override { Settings = BuiltInSettings(""); }
  test::RecordingHost host_;
};

TEST_F(CirclePositioningTest, AutoLockCentresTheSquareOnTheDetectedCircle) {
  struct Case {
    int width, height, mode;  // the shown picture (portrait: turned) and the fisheye mode
    int circleX, circleY;
    int squareX, squareY;  // 480 pane pixels of PaneScale = H / 480 (portrait W / 480)
  };
  // The square's Y runs against the circle's. In the last row the scale is 1 and half the square
  // is 240, so X is 330 - 240 = 90 and Y is 480 - 250 - 240 = -10.
  const Case cases[] = {
      {1600, 1200, 2, 800, 600, 200, 0},
      {1600, 1200, 2, 803, 598, 202, 2},  // p = 81, q = 1: 202.5 to the even 202, 2.5 to 2
      {1200, 1600, 1, 500, 900, -100, 100},
      {640, 480, 2, 330, 250, 90, -10},
  };
  for (const Case& c : cases) {
    Settings.RunAutoPosition = 1;
    Settings.FisheyeMode = c.mode;
    Engine.PictureBitmapInfo.Width = c.width;
    Engine.PictureBitmapInfo.Height = c.height;
    Engine.DetectedCircleX = c.circleX;
    Engine.DetectedCircleY = c.circleY;
    Engine.DetectedLens = 0.981f;
    BeginCirclePositioning();
    EXPECT_EQ(Engine.PositioningLens, 0.981f);
    EXPECT_EQ(Settings.LensDistance, 0.981f);
    PaintCirclePane();
    EXPECT_EQ(Engine.CutSquareX, c.squareX) << c.circleX;
    EXPECT_EQ(Engine.CutSquareY, c.squareY) << c.circleY;
  }
}

TEST_F(CirclePositioningTest, ArrowsAndLensStepsSwitchAutoLockOff) {
  Settings.RunAutoPosition = 1;
  Engine.PictureBitmapInfo.Width = 1600;
  Engine.PictureBitmapInfo.Height = 1200;
  Engine.DetectedCircleX = 800;
  Engine.DetectedCircleY = 600;
  Engine.DetectedLens = 0.967f;
  BeginCirclePositioning();
  // This paint puts the square at X 200, the position the move below starts from.
  PaintCirclePane();
  MoveCutSquare(1, 0);
  EXPECT_EQ(Settings.RunAutoPosition, 0);
  // With the lock still on, this paint would bring X back to 200.
  const PanePoint corner = PaintCirclePane();
  EXPECT_EQ(Engine.CutSquareX, 201) << "one pixel from the detected position, kept";
  EXPECT_EQ(Engine.CutSquareY, 0);
  EXPECT_EQ(corner.x, 80);  // 201 / 2.5 = 80.4

  // The step counts thousandths: 0.967 + 3 x 0.001 = 0.970.
  Engine.LensStep = 3;
  StepPositioningLens(+1);
  EXPECT_EQ(Engine.PositioningLens, 0.970f);
  EXPECT_EQ(Settings.LensDistance, 0.970f);
}

TEST_F(CirclePositioningTest, StitchingCapsTheLensAt1Point2) {
  // One value on each side of the cap: 1.25 is cut to 1.2, 1.19 passes unchanged.
  for (const float lens : {1.25f, 1.19f}) {
    Settings.LensDistance = lens;
    BeginCirclePositioning();
    host_.Clear();
    EXPECT_EQ(AcceptCirclePositioning(), kPositioningAccepted);
    EXPECT_EQ(Settings.LensDistance, lens > 1.2f ? 1.2f : lens);
    EXPECT_EQ(Engine.PositioningLens, Settings.LensDistance);
    EXPECT_EQ(host_.Count("sound load sound9"), 1);
  }
}

}  // namespace
}  // namespace qvx
