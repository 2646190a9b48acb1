/*
 * Drives the circle positioning dialog the way a user would and checks the square, the lens, the
 * labels and the stored settings that result. Each dialog test puts a black picture into the
 * engine's state, sets the settings or detection it starts from, and hands a list of actions to a
 * modal run of the dialog. The actions run once the pane has been painted; they click, drag and
 * read the controls, and must end the dialog so that the run returns its result. Settings and
 * Engine are shared state, so values are also checked after the dialog has gone. The last test
 * calls the text functions directly, without a window.
 */
#include "shell/positioning_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "base/pixel_image.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/files.h"
#include "tests/gui/dialog_fixture.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

// Holds what the dialog tests share: the picture behind the pane and the modal run with its
// delayed actions. ShowPicture has to come before RunDialog, which takes the picture from Engine.
class PositioningDialogTest : public DialogTest {
 protected:
  // The picture the dialog shows: black, `width` x `height`.
  void ShowPicture(int width, int height) {
    ASSERT_TRUE(picture.Allocate(width, height, 5, 0));
    // Engine gets a bare pointer into the fixture's picture, so the picture must stay allocated
    // while a dialog shows it.
    Engine.PositioningPixels = picture.FirstPixel();
    Engine.PictureBitmapInfo = BitmapInfoHeader{};
    Engine.PictureBitmapInfo.Width = width;
    Engine.PictureBitmapInfo.Height = height;
  }

  // Runs the dialog; `actions` act on it once its pane has been painted.
  int RunDialog(std::function<void(Window dialog, Window pane)> actions) {
    // Cleared so that a scale left by an earlier run in the same test cannot start the actions
    // before the new dialog has painted; the wait below takes any non-zero scale as the sign of a
    // painted pane.
    Engine.PaneScale = 0;
    When([] { return Engine.PaneScale != 0; },
         [actions] {
           const Window dialog = FindWindowByCaption(kPositioningCaption);
           actions(dialog, Positioning.PositioningPane);
         });
    // The call blocks until the dialog ends, which is why the actions are queued before it. An
    // action list that neither clicks a closing button nor closes the window leaves the dialog
    // open.
    return ShowCirclePositioningDialog();
  }

  // A member rather than a local of ShowPicture, because its pixels are still read after that
  // method returns.
  PixelImage picture;
};

// "HH:MM:SS".
bool IsTimeOfDay(const std::string& text) {
  // The length test comes first, so the fixed indexes below are in range.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  for (int i : {0, 1, 3, 4, 6, 7}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  // With both sides two digits long, text order equals number order: "23" passes and "24" fails.
  // For minutes and seconds the tens digit is enough, since 59 is the highest value with a tens
  // digit below 6.
  return text.substr(0, 2) < "24" && text[3] < '6' && text[6] < '6';
}

Window Control(Window dialog, int id) {
  return FindControl(dialog, id);
}

TEST_F(PositioningDialogTest, ArrowsLeaveTheDetectedSquareAndSwitchAutoLockOff) {
  // The square is as wide as the picture's short side, 1200, so centring it on x = 800 puts its
  // left edge at 800 - 600 = 200. The read-out is the distance from 240 with the sign turned: 200
  // - 240 = -40 reads "+40".
  ShowPicture(1600, 1200);
  Settings.RunAutoPosition = 1;
  Engine.DetectedCircleX = 800;
  Engine.DetectedCircleY = 600;
  Engine.DetectedLens = 0.983f;
  const int result = RunDialog([](Window dialog, Window) {
    EXPECT_EQ(Text(dialog), kPositioningCaption);
    EXPECT_EQ(Tooltip(Control(dialog, kPosLeftButton)), " Moving left ");
    EXPECT_EQ(Tooltip(Control(dialog, kPosAutoLockButton)), " Reset auto-position value ON\\OFF ");
    EXPECT_EQ(Text(Control(dialog, kPosAutoLockLabel)), "Auto Lock=On");
    EXPECT_EQ(BackgroundColour(Control(dialog, kPosAutoLockLabel)), RGB(255, 0, 0));
    EXPECT_EQ(Text(Control(dialog, kPosLensLabel)), "zoom=0.983");
    // Locked: the square is centred on the detected circle (pane scale 2.5).
    EXPECT_EQ(Engine.CutSquareX, 200);
    EXPECT_EQ(Engine.CutSquareY, 0);
    EXPECT_EQ(Text(Control(dialog, kPosXLabel)), "Xpos =+40");
    EXPECT_EQ(Text(Control(dialog, kPosYLabel)), "Ypos =0");

    // The first arrow moves on from the detected position, 200 to 199, and does not jump back to
    // the stored one. It also ends the lock but keeps the detected lens.
    Click(Control(dialog, kPosLeftButton));
    EXPECT_EQ(Engine.CutSquareX, 199);
    EXPECT_EQ(Settings.RunAutoPosition, 0);
    EXPECT_EQ(Text(Control(dialog, kPosAutoLockLabel)), "Auto Lock=Off");
    EXPECT_EQ(BackgroundColour(Control(dialog, kPosAutoLockLabel)), RGB(120, 50, 20));
    EXPECT_EQ(Engine.PositioningLens, 0.983f);
    // Down adds to CutSquareY and up subtracts: 0 + 2 - 1 = 1, which reads "-1". The two steps
    // right take x from 199 to 201, and 201 - 240 = -39 reads "+39".
    Click(Control(dialog, kPosDownButton));
    Click(Control(dialog, kPosDownButton));
    Click(Control(dialog, kPosUpButton));
    Click(Control(dialog, kPosRightButton));
    Click(Control(dialog, kPosRightButton));
    EXPECT_EQ(Text(Control(dialog, kPosXLabel)), "Xpos =+39");
    EXPECT_EQ(Text(Control(dialog, kPosYLabel)), "Ypos =-1");
    Click(Control(dialog, kPosStitchButton));
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Engine.CutSquareX, 201);
  EXPECT_EQ(Engine.CutSquareY, 1);
  EXPECT_EQ(Settings.LensDistance, 0.983f);
  EXPECT_EQ(FindWindowByCaption(kPositioningCaption), kNoWindow);
}

TEST_F(PositioningDialogTest, LensStepsAndTheCapOfStitching) {
  ShowPicture(800, 600);
  // LensStep 3: one step up from 0.967 reads 0.970; the choice outlives the dialog.
  Settings.LensDistance = 0.967f;
  RunDialog([](Window dialog, Window) {
    EXPECT_TRUE(IsChecked(Control(dialog, kPosStep1Option)));
    Click(Control(dialog, kPosStep3Option));
    EXPECT_FALSE(IsChecked(Control(dialog, kPosStep1Option)));
    Click(Control(dialog, kPosLensUpButton));
    EXPECT_EQ(Text(Control(dialog, kPosLensLabel)), "zoom=0.970");
    EXPECT_EQ(Settings.LensDistance, Engine.PositioningLens);
    Click(Control(dialog, kPosStitchButton));
  });
  EXPECT_EQ(Engine.LensStep, 3);
  // The comparison is exact, so the expected value is summed in long double and rounded to float
  // once; a sum of two floats could differ in the last bit.
  EXPECT_EQ(Settings.LensDistance, static_cast<float>(0.967f + 0.003L));

  // Stitching caps the lens at 1.2 (the stop button as well); below the cap it stays.
  struct Case {
    float lens;
    int button;
    float after;
  };
  for (const Case c : {Case{1.25f, kPosStitchButton, 1.2f}, Case{1.25f, kPosStopButton, 1.2f},
                       Case{1.19f, kPosStitchButton, 1.19f}}) {
    Settings.LensDistance = c.lens;
    // Capturing the loop's case by reference is sound because RunDialog returns only after the
    // dialog has ended. The third step option is still checked here since LensStep lives in Engine
    // and not in the dialog.
    const int result = RunDialog([&](Window dialog, Window) {
      EXPECT_TRUE(IsChecked(Control(dialog, kPosStep3Option)));
      Click(Control(dialog, c.button));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Settings.LensDistance, c.after) << c.lens;
    EXPECT_EQ(Engine.PositioningLens, c.after);
  }
}

TEST_F(PositioningDialogTest, DraggingPutsThePointerAtTheSquaresCentre) {
  ShowPicture(1600, 1200);
  Settings.RunAutoPosition = 1;
  RunDialog([](Window dialog, Window pane) {
    // At 2.5 picture pixels per pane pixel the 1200-pixel square covers 480 on the pane, so its
    // centre is 240 from its corner. A pointer at 240 gives 0, and one at 250 gives (250 - 240) *
    // 2.5 = 25.
    MouseMove(pane, 240, 240, MK_LBUTTON);
    EXPECT_EQ(Engine.CutSquareX, 0);
    EXPECT_EQ(Engine.CutSquareY, 0);
    EXPECT_EQ(Settings.RunAutoPosition, 0);
    EXPECT_EQ(Text(Control(dialog, kPosAutoLockLabel)), "Auto Lock=Off");
    MouseMove(pane, 250, 240, MK_LBUTTON);
    EXPECT_EQ(Engine.CutSquareX, 25);
    EXPECT_EQ(Text(Control(dialog, kPosXLabel)), "Xpos =+215");
    // Only the left button alone drags.
    MouseMove(pane, 300, 300);
    // Had either of these moves dragged, x would be (300 - 240) * 2.5 = 150. An extra key flag is
    // enough to rule a drag out.
    MouseMove(pane, 300, 300, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(Engine.CutSquareX, 25);
    EXPECT_EQ(Engine.CutSquareY, 0);
    EXPECT_EQ(GetCursor(), LoadStandardCursor(StandardCursor::SizeAll));
    Click(Control(dialog, kPosStitchButton));
  });
  EXPECT_EQ(Engine.CutSquareX, 25);
}

TEST_F(PositioningDialogTest, PortraitPicturesScaleByTheirWidth) {
  Settings.FisheyeMode = 1;
  ShowPicture(1200, 1600);
  RunDialog([](Window dialog, Window pane) {
    // The 1200-pixel width maps to 480 on the pane. The spare room is now vertical, so the 240
    // offset of the read-out moves from x to y: y = 25 reads "+215" and x = 0 reads "0".
    EXPECT_EQ(Engine.PaneScale, 2.5f);
    MouseMove(pane, 240, 250, MK_LBUTTON);
    EXPECT_EQ(Engine.CutSquareX, 0);
    EXPECT_EQ(Engine.CutSquareY, 25);
    EXPECT_EQ(Text(Control(dialog, kPosXLabel)), "Xpos =0");
    EXPECT_EQ(Text(Control(dialog, kPosYLabel)), "Ypos =+215");
    Click(Control(dialog, kPosStitchButton));
  });
}

TEST_F(PositioningDialogTest, TheCloseBoxEndsWithMinusOneAndKeepsTheSquare) {
  ShowPicture(800, 600);
  Settings.CircleSquareX = 30;
  Settings.CircleSquareY = -4;
  const int result = RunDialog([](Window dialog, Window) {
    Click(Control(dialog, kPosRightButton));
    Close(dialog);
  });
  EXPECT_EQ(result, -1);
  // The step from 30 to 31 survives although the dialog was closed without a button. The negative
  // y shows that a square may begin outside the picture.
  EXPECT_EQ(Engine.CutSquareX, 31);
  EXPECT_EQ(Engine.CutSquareY, -4);
}

TEST_F(PositioningDialogTest, AutoLockTogglesBetweenTheDetectedAndTheUsersLens) {
  ShowPicture(1600, 1200);
  Settings.LensDistance = 0.95f;
  Engine.DetectedCircleX = 900;
  Engine.DetectedCircleY = 500;
  Engine.DetectedLens = 1.01f;
  RunDialog([](Window dialog, Window) {
    EXPECT_EQ(Engine.CutSquareX, 207);
    Click(Control(dialog, kPosAutoLockButton));
    EXPECT_EQ(Settings.RunAutoPosition, 1);
    EXPECT_EQ(Text(Control(dialog, kPosAutoLockLabel)), "Auto Lock=On");
    EXPECT_EQ(Text(Control(dialog, kPosLensLabel)), "zoom=1.010");
    EXPECT_EQ(Settings.LensDistance, 1.01f);
    // The repaint put the square onto the detected circle.
    EXPECT_EQ(Engine.CutSquareX, 300);
    EXPECT_EQ(Engine.CutSquareY, 100);
    Click(Control(dialog, kPosAutoLockButton));
    EXPECT_EQ(Settings.RunAutoPosition, 0);
    EXPECT_EQ(Text(Control(dialog, kPosAutoLockLabel)), "Auto Lock=Off");
    // Switching the lock off does not bring 0.95 back, as switching it on had already written 1.01
    // over it in Settings.LensDistance.
    EXPECT_EQ(Engine.PositioningLens, 1.01f);
    Click(Control(dialog, kPosStitchButton));
  });
}

TEST_F(PositioningDialogTest, SaveWritesTheWholeRecordAndCentreReturnsToIt) {
  ShowPicture(800, 600);
  const std::string file = platform::JoinPath(folder.Path(), "QVX.INI");
  {
    // The 1000 bytes already in the file reveal a save that overwrites without truncating. The
    // inner scope closes the stream, and so flushes it, before the dialog writes.
    std::ofstream longer(file, std::ios::binary);
    longer << std::string(1000, 'x');
  }
  RunDialog([](Window dialog, Window) {
    Click(Control(dialog, kPosRightButton));
    Click(Control(dialog, kPosUpButton));
    Click(Control(dialog, kPosLensDownButton));
    Click(Control(dialog, kPosSaveButton));
    Click(Control(dialog, kPosLeftButton));
    Click(Control(dialog, kPosLeftButton));
    Click(Control(dialog, kPosCentreButton));
    // The save stored 207 + 1 = 208 and 6 - 1 = 5. Two steps left then gave 206, and the centre
    // button went back to the saved pair, not to the starting 207 and 6.
    EXPECT_EQ(Engine.CutSquareX, 208);
    EXPECT_EQ(Engine.CutSquareY, 5);
    Click(Control(dialog, kPosStitchButton));
  });
  EXPECT_EQ(Settings.CircleSquareX, 208);
  EXPECT_EQ(Settings.CircleSquareY, 5);
  EXPECT_EQ(Settings.LensDistance, static_cast<float>(0.967f - 0.001L));
  std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(file);
  ASSERT_TRUE(bytes);
  // Must hold before the memcpy, which reads a whole record from the buffer.
  ASSERT_EQ(bytes->size(), sizeof(SettingsRecord));
  SettingsRecord stored;
  std::memcpy(&stored, bytes->data(), sizeof stored);
  EXPECT_EQ(stored.CircleSquareX, 208);
  EXPECT_EQ(stored.CircleSquareY, 5);
  EXPECT_EQ(stored.LensDistance, Settings.LensDistance);
  EXPECT_EQ(stored.FisheyeMode, Settings.FisheyeMode);
}

TEST_F(PositioningDialogTest, ThePaneShowsTheSquareAndTheClockRuns) {
  ShowPicture(1600, 1200);
  RunDialog([](Window dialog, Window pane) {
    // The square at (83, 2) on the pane: its frame and centre lines grey, the picture black.
    const Capture shot = CaptureWindow(pane);
    ASSERT_GT(shot.width, 500);
    // The square's corner is at 207 / 2.5 = 82.8, rounded to 83, and 6 / 2.5 = 2.4, rounded to 2.
    // Its centre lines are 240 further on, at x = 323 and y = 242; the left frame line lies just
    // outside, at x = 82.
    EXPECT_EQ(shot.At(323, 100), RGB(128, 128, 128));
    EXPECT_EQ(shot.At(150, 242), RGB(128, 128, 128));
    EXPECT_EQ(shot.At(82, 100), RGB(128, 128, 128));
    EXPECT_EQ(shot.At(60, 100), RGB(0, 0, 0));
    // "Save" on the blue ramp, "Stitching >>>" on the green one.
    EXPECT_STREQ(RampAt(CaptureWindow(Control(dialog, kPosSaveButton))), "blue");
    EXPECT_STREQ(RampAt(CaptureWindow(Control(dialog, kPosStitchButton))), "green");
    // The dialog's wait loop writes the time of day into its clock now and then.
    When([dialog] { return !Text(Control(dialog, kPosClockLabel)).empty(); },
         [dialog] {
           EXPECT_TRUE(IsTimeOfDay(Text(Control(dialog, kPosClockLabel))));
           // The dialog is ended here and not in the outer actions, because its wait loop has to
           // keep running until the clock has text.
           Click(Control(dialog, kPosStitchButton));
         });
  });
}

// A settings record may hold any lens and position. The square's read-outs are the
// position's true values, an arrow at the end of the range stays there, and a lens whose
// circle cannot be drawn leaves the square and its cross drawn.
TEST_F(PositioningDialogTest, PositionsAndLensesAtTheEdgesOfTheirTypes) {
  ShowPicture(1600, 1200);
  struct Case {
    int32_t x, y;
    float lens;
    const char* xText;
    const char* yText;
    int32_t xAfterArrows;  // after the left and then the right arrow
  } cases[] = {
      {INT32_MIN, INT32_MAX, 0.967f, "Xpos =+2147483888", "Ypos =-2147483647", INT32_MIN + 1},
      {INT32_MAX, INT32_MIN, 0.967f, "Xpos =-2147483407", "Ypos =+2147483648", INT32_MAX},
      {207, 6, std::numeric_limits<float>::quiet_NaN(), "Xpos =+33", "Ypos =-6", 207},
      {207, 6, std::numeric_limits<float>::infinity(), "Xpos =+33", "Ypos =-6", 207},
      {207, 6, 5e6f, "Xpos =+33", "Ypos =-6", 207},
      {207, 6, -5e6f, "Xpos =+33", "Ypos =-6", 207},
      {207, 6, 3e38f, "Xpos =+33", "Ypos =-6", 207},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", lens " + std::to_string(c.lens));
    Settings.CircleSquareX = c.x;
    Settings.CircleSquareY = c.y;
    Settings.LensDistance = c.lens;
    RunDialog([&c](Window dialog, Window pane) {
      // The offset of 240 takes the extreme positions out of 32-bit range: INT32_MIN - 240 is
      // -2147483888, so the read-out needs wider arithmetic.
      EXPECT_EQ(Text(Control(dialog, kPosXLabel)), c.xText);
      EXPECT_EQ(Text(Control(dialog, kPosYLabel)), c.yText);
      // Only these cases have a square within the pane, so only they can be checked by pixel.
      if (c.x == 207) {
        // The square at (83, 2) on the pane, as with any lens.
        const Capture shot = CaptureWindow(pane);
        EXPECT_EQ(shot.At(323, 100), RGB(128, 128, 128));
        EXPECT_EQ(shot.At(150, 242), RGB(128, 128, 128));
        EXPECT_EQ(shot.At(82, 100), RGB(128, 128, 128));
      }
      Click(Control(dialog, kPosLeftButton));
      Click(Control(dialog, kPosRightButton));
      // At INT32_MIN the left arrow does nothing and the right one adds 1; at INT32_MAX the left
      // one subtracts 1 and the right one restores it. Wrapping round would show up as a different
      // end value.
      EXPECT_EQ(Engine.CutSquareX, c.xAfterArrows);
      Click(Control(dialog, kPosStitchButton));
    });
  }
}

TEST(PositioningTexts, ReadOutsFollowTheirMasks) {
  EXPECT_EQ(PositionText(25), "-25");
  EXPECT_EQ(PositionText(-215), "+215");
  EXPECT_EQ(PositionText(0), "0");
  // The sign is turned for display, and 2147483648 does not fit into int32_t, so negating in that
  // type would overflow.
  EXPECT_EQ(PositionText(INT32_MIN), "+2147483648");
  EXPECT_EQ(LensText(0.967f), "zoom=0.967");
  EXPECT_EQ(LensText(static_cast<float>(0.967f + 0.003L)), "zoom=0.970");
  // The value rounds to zero at three decimals but keeps its minus sign, unlike a position of 0,
  // which has no sign.
  EXPECT_EQ(LensText(-0.0004f), "zoom=-0.000");
}

}  // namespace
}  // namespace qvx::test
