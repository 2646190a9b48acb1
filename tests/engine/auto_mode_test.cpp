/*
 * Checks the automatic compile mode and the picture corrections it drives, on small sets of three
 * squares and three rectangles. A step compares the last action with the pending one: when they
 * differ, the last one is committed into the squares and the pending one takes its place. Each
 * test fills the global Settings and Engine, clears the recording host, runs one entry point, then
 * compares pixels, engine fields and the recorded host calls. Clearing comes after the set-up so
 * that only the tested calls are recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/auto_mode.h"
#include "engine/colour.h"
#include "engine/rotation.h"
#include "engine/settings_record.h"
#include "engine/sharpen.h"
#include "engine/state.h"
#include "tests/engine/corrections_fixture.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

using test::Cells;
using test::CoordinatePixel;
using test::Pixel;

const std::string kAutoSound = "sound AUTO SOUND3";

// A set of side s in the automatic compile mode: square k holds a coordinate pattern
// tagged k, rectangle k the same pattern tagged 10 + k.
void SetUpAutoSet(int s) {
  // Starts from the built-in settings, so nothing set by an earlier test remains. The tags 1 to 3
  // and 11 to 13 are all different, so a pixel shows which picture it came from after a commit has
  // copied it.
  Settings = BuiltInSettings("");
  Settings.CompileMode = 1;
  test::SetUpSet(s);
  for (int k = 1; k <= 3; ++k) {
    test::FillPicture(FisheyeSquareOf(k), [k](int c, int r) { return CoordinatePixel(c, r, k); });
    test::FillPicture(WorkRectOf(k), [k](int c, int r) { return CoordinatePixel(c, r, 10 + k); });
  }
}

// Copies the squares and rectangles into one flat list, so a single comparison shows whether any
// of the six changed. The panorama is not included.
std::vector<uint32_t> AllPictures() {
  std::vector<uint32_t> all;
  for (int k = 1; k <= 3; ++k) {
    for (const PixelImage* image : {&FisheyeSquareOf(k), &WorkRectOf(k)}) {
      const std::vector<uint32_t> cells = Cells(*image);
      all.insert(all.end(), cells.begin(), cells.end());
    }
  }
  return all;
}

// The position of the first call equal to `line`, or -1.
int CallIndex(const test::RecordingHost& host, const std::string& line) {
  // As a missing call gives -1, which is below every real position, an order check must first make
  // sure that the earlier call was found.
  const auto it = std::find(host.calls.begin(), host.calls.end(), line);
  return it == host.calls.end() ? -1 : static_cast<int>(it - host.calls.begin());
}

TEST(AutoStep, SameActionOrManualModeChangesNothing) {
  struct Case {
    const char* name;
    int compile_mode;
    int last;
    int pending;
  };
  // The first case has equal actions, as while one slider is still being moved. The other two
  // would commit or stitch in automatic mode and differ from that only by the mode.
  for (const Case& tc : {Case{"brightness goes on", 1, kActionBrightness, kActionBrightness},
                         Case{"manual mode", 2, kActionBrightness, kActionRotateRect1},
                         Case{"manual mode, stitch pending", 2, kActionStitch, kActionNone}}) {
    SCOPED_TRACE(tc.name);
    test::RecordingHost host;
    SetUpAutoSet(8);
    Settings.CompileMode = tc.compile_mode;
    // A value away from 127 gives the step something to bake, so a commit made by mistake would
    // show in the pixels and in this field.
    Engine.FisheyeBrightness[0] = 60;
    Engine.LastAction = tc.last;
    Engine.PendingAction = tc.pending;
    Engine.WorkArea = kWorkAreaRect3;
    const std::vector<uint32_t> pictures = AllPictures();
    host.Clear();

    RunPendingAutoStep();

    // The message is evaluated only if the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(host.calls.empty()) << "first call: " << host.calls.front();
    EXPECT_EQ(AllPictures(), pictures);
    EXPECT_EQ(Engine.LastAction, tc.last);
    EXPECT_EQ(Engine.PendingAction, tc.pending);
    EXPECT_EQ(Engine.FisheyeBrightness[0], 60);
    EXPECT_EQ(Engine.WorkArea, kWorkAreaRect3);
  }
}

TEST(AutoStep, NewActionBakesAPendingBrightness) {
  test::RecordingHost host;
  SetUpAutoSet(8);
  // The change is 128 minus the slider value: 128 - 118 = 10 and 128 - 148 = -20.
  Engine.FisheyeBrightness[0] = 127;  // +1
  Engine.FisheyeBrightness[1] = 118;  // +10
  Engine.FisheyeBrightness[2] = 148;  // -20
  Engine.LastAction = kActionBrightness;
  Engine.PendingAction = kActionRotateRect1;
  Engine.WorkArea = kWorkAreaRect3;
  const std::vector<uint32_t> rect2 = Cells(WorkRectOf(2));
  host.Clear();

  RunPendingAutoStep();

  // Pixel (3, 2) of square k is 3 + 2000 with tag k: blue 0xD3, green 0x07, red 0.
  EXPECT_EQ(Pixel(FisheyeSquareOf(1), 3, 2), 0x020108D4u);
  // All four bytes are changed, the tag included: 2 + 10 = 0x0C, 0 + 10 = 0x0A, 0x07 + 10 = 0x11
  // and 0xD3 + 10 = 0xDD.
  EXPECT_EQ(Pixel(FisheyeSquareOf(2), 3, 2), 0x0C0A11DDu);
  // Bytes stop at 0 instead of wrapping: 3, 0 and 7 less 20 all give 0, and 211 - 20 = 191 = 0xBF.
  EXPECT_EQ(Pixel(FisheyeSquareOf(3), 3, 2), 0x000000BFu);
  EXPECT_EQ(Cells(WorkRectOf(2)), rect2);
  for (int b : Engine.FisheyeBrightness)
    EXPECT_EQ(b, 127);
  ASSERT_GE(CallIndex(host, "sync brightness sliders"), 0);
  EXPECT_GT(CallIndex(host, kAutoSound), CallIndex(host, "sync brightness sliders"))
      << "the sound follows the slider update";
  // The bake composes, and the step composes once more after it.
  EXPECT_EQ(host.Count("refresh panorama view"), 2);
  EXPECT_EQ(Engine.LastAction, kActionRotateRect1);
  EXPECT_EQ(Engine.PendingAction, kActionNone);
  EXPECT_EQ(Engine.WorkArea, kWorkAreaRect3);
}

TEST(AutoStep, ActionWithoutACommitOnlyMovesOn) {
  test::RecordingHost host;
  SetUpAutoSet(8);
  // An action with nothing to commit. The step still refreshes the view once, which accounts for
  // one of the two refreshes in the brightness test.
  Engine.LastAction = 7;
  Engine.PendingAction = kActionBrightness;
  const std::vector<uint32_t> pictures = AllPictures();
  host.Clear();

  RunPendingAutoStep();

  EXPECT_EQ(AllPictures(), pictures);
  EXPECT_EQ(host.Count(kAutoSound), 0);
  EXPECT_EQ(host.Count("refresh panorama view"), 1);
  EXPECT_EQ(Engine.LastAction, kActionBrightness);
  EXPECT_EQ(Engine.PendingAction, kActionNone);
}

TEST(AutoStep, NewActionCommitsAPendingRotationOfItsRectangle) {
  test::RecordingHost host;
  constexpr int s = 12;
  SetUpAutoSet(s);
  Engine.LastAction = kActionRotateRect2;
  Engine.PendingAction = kActionBrightness;
  // The work area deliberately differs from the rectangle of the last action: the step must take
  // the rectangle from the action and put the work area back afterwards.
  Engine.WorkArea = kWorkAreaRect3;
  Engine.FisheyeRotateAngle[2] = 40.0f;  // rectangle 3's angle is not committed
  host.Clear();

  RunPendingAutoStep();

  // Rectangle 2 turned by its angle 0: its square now holds the resampled rectangle (the
  // colours of the square, the fourth byte of the rectangle; the edge as it was).
  EXPECT_EQ(Pixel(FisheyeSquareOf(2), 5, 6), CoordinatePixel(5, 6, 12));
  EXPECT_EQ(Pixel(FisheyeSquareOf(2), 0, 0), CoordinatePixel(0, 0, 12));
  // The tags 1 and 3 show that the other two squares were not overwritten by their rectangles,
  // which carry 11 and 13.
  EXPECT_EQ(Pixel(FisheyeSquareOf(1), 5, 6), CoordinatePixel(5, 6, 1));
  EXPECT_EQ(Pixel(FisheyeSquareOf(3), 5, 6), CoordinatePixel(5, 6, 3));
  const int sound = CallIndex(host, kAutoSound);
  ASSERT_GE(sound, 0);
  EXPECT_GT(CallIndex(host, "status  transform ff0000 ffffff"), sound);
  // The angle of rectangle 3 is cleared although its rotation was not committed.
  EXPECT_EQ(Engine.FisheyeRotateAngle[2], 0.0f);
  EXPECT_EQ(Engine.WorkArea, kWorkAreaRect3);
  EXPECT_EQ(Engine.LastAction, kActionBrightness);
  EXPECT_EQ(Engine.PendingAction, kActionNone);
}

TEST(AutoStep, SaveRunsAPendingStitchFirst) {
  test::RecordingHost host;
  SetUpAutoSet(12);
  Engine.LastAction = kActionStitch;
  // No new action is pending, yet the stitch must run. This is the pair of actions that manual
  // mode leaves alone in the first test.
  Engine.PendingAction = kActionNone;
  host.Clear();

  RunPendingAutoStep();

  const int sound = CallIndex(host, kAutoSound);
  ASSERT_GE(sound, 0);
  EXPECT_GT(CallIndex(host, "status  Stitching ffff00 ff0000"), sound);
  EXPECT_EQ(Engine.ProjectionDone, 1);
  EXPECT_EQ(Engine.LastAction, kActionNone);
}

TEST(AutoRotate, TurnsAllThreeRectanglesAndCommits) {
  test::RecordingHost host;
  constexpr int s = 32;
  SetUpAutoSet(s);
  for (int k = 1; k <= 3; ++k) {
    // All six pictures get the same pattern and tag, so equal squares afterwards prove that each
    // was turned by the same angle.
    test::FillPicture(FisheyeSquareOf(k), [](int c, int r) { return CoordinatePixel(c, r, 0); });
    test::FillPicture(WorkRectOf(k), [](int c, int r) { return CoordinatePixel(c, r, 0); });
  }
  const std::vector<uint32_t> before = Cells(FisheyeSquareOf(1));
  Settings.RunAutoRotate = 1;
  Settings.AutoRotateAngle = 30.0f;
  Engine.WorkArea = kWorkAreaRect2;

  ApplyAutoRotate();

  EXPECT_NE(Cells(FisheyeSquareOf(1)), before);
  EXPECT_EQ(Cells(FisheyeSquareOf(2)), Cells(FisheyeSquareOf(1)));
  EXPECT_EQ(Cells(FisheyeSquareOf(3)), Cells(FisheyeSquareOf(1)));
  EXPECT_EQ(Engine.MultiMode, 0);
  // Unlike a pending step, the automatic rotation does not restore the work area: it was rectangle
  // 2 and ends as rectangle 1.
  EXPECT_EQ(Engine.WorkArea, kWorkAreaRect1);
  EXPECT_EQ(Engine.FisheyeRotateAngle[0], 0.0f);
  // One status line for all three rectangles, so they are committed together and not one by one.
  EXPECT_EQ(host.Count("status  transform ff0000 ffffff"), 1);
}

TEST(AutoRotate, OffChangesNothing) {
  test::RecordingHost host;
  SetUpAutoSet(16);
  Settings.RunAutoRotate = 0;
  Settings.AutoRotateAngle = 30.0f;
  Engine.WorkArea = kWorkAreaRect2;
  const std::vector<uint32_t> pictures = AllPictures();
  host.Clear();

  ApplyAutoRotate();

  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(AllPictures(), pictures);
  EXPECT_EQ(Engine.FisheyeRotateAngle[0], 0.0f);
  EXPECT_EQ(Engine.WorkArea, kWorkAreaRect2);
}

TEST(Undo, RestoresThePicturesButKeepsTheCorrections) {
  test::RecordingHost host;
  constexpr int s = 24;
  SetUpAutoSet(s);
  Engine.WorkArea = kWorkAreaRect1;
  Engine.FisheyeRotateAngle[0] = 30.0f;
  Engine.FisheyeBrightness[1] = 20;
  Engine.LastAction = kActionBrightness;
  Engine.PendingAction = kActionRotateRect1;
  RotateFisheyeSquare();
  ApplyFisheyeBrightness(2);
  // Makes sure the rotation really changed rectangle 1; otherwise the comparison after the undo
  // would prove nothing.
  ASSERT_NE(Pixel(WorkRectOf(1), 5, 5), Pixel(FisheyeSquareOf(1), 5, 5));

  UndoAdjustments();

  for (int k = 1; k <= 3; ++k) {
    const std::vector<uint32_t> square = Cells(FisheyeSquareOf(k));
    const std::vector<uint32_t> rect = Cells(WorkRectOf(k));
    // Each rectangle must equal its square again over the s * s picture cells; cells beyond those
    // are not compared.
    EXPECT_TRUE(std::equal(square.begin(), square.begin() + s * s, rect.begin())) << k;
  }
  EXPECT_EQ(Engine.FisheyeRotateAngle[0], 30.0f);
  EXPECT_EQ(Engine.FisheyeBrightness[1], 20);
  EXPECT_EQ(Engine.LastAction, kActionBrightness);
  EXPECT_EQ(Engine.PendingAction, kActionRotateRect1);
}

// Sides 0 (no set yet) to 7: every correction stays inside its pictures (the sanitizer
// build checks every access), and the quick rotation copies nothing below side 6.
TEST(Corrections, StayInsideThePicturesOfTinySets) {
  for (int s = 0; s <= 7; ++s) {
    SCOPED_TRACE(testing::Message() << "side " << s);
    test::RecordingHost host;
    Settings = BuiltInSettings("");
    if (s > 0) {
      test::SetUpSet(s);
      for (int k = 1; k <= 3; ++k) {
        test::FillRandom(FisheyeSquareOf(k), k);
        test::FillRandom(WorkRectOf(k), 10 + k);
      }
      test::FillRandom(Engine.Panorama, 20);
    }
    const std::vector<uint32_t> pictures = AllPictures();
    Engine.FisheyeRotateAngle[0] = 45.0f;
    // Runs the quick rotation both for the single work area and for all rectangles together.
    for (int multi : {0, 1}) {
      Engine.MultiMode = multi;
      RotateFisheyeSquare();
    }
    // Sides 0 to 5 must come out unchanged. For 6 and 7 the rotation may write, so there only the
    // bounds of its accesses matter.
    if (s < 6) {
      EXPECT_EQ(AllPictures(), pictures);
    }

    for (int k = 1; k <= 3; ++k)
      ApplyFisheyeBrightness(k);
    BakeFisheyeBrightness();
    NormalizeFisheyeColours(0);
    NormalizeFisheyeColours(1);
    UndoAdjustments();
    SharpenPanorama();
    // Side 0 is left out because no set, and so no panorama, was prepared for it.
    if (s > 0 && s <= 2) {
      EXPECT_EQ(Cells(Engine.Panorama), std::vector<uint32_t>(Engine.Panorama.CellCount(), 0u))
          << "no position has four neighbours";
    }
    // The calls from here on have no expected values; they are run so that the sanitizer build
    // sees their accesses at each side.
    Engine.MultiMode = 1;
    CommitFisheyeRotation();
    Engine.LastAction = kActionRotateRect2;
    Engine.PendingAction = kActionBrightness;
    RunPendingAutoStep();
    Engine.PendingAction = kActionStitch;
    RunPendingAutoStep();
    Settings.RunAutoRotate = 1;
    ApplyAutoRotate();
  }
}

}  // namespace
}  // namespace qvx
