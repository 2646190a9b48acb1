// The stitcher's windows under a window manager, as a user meets them: the start screen
// stays above the other windows; after the first stitch the work view's tools panel is
// the one shown; clicks on the screen hand the panel over to the window clicked, and every
// panel stays above its window without taking the focus from it. With the mouse and the
// keyboard of the X server: "360" activates the viewer every time, a drag in the viewer
// ends at the release, and keys typed in a modal dialog are the dialog's.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "shell/logo_dialog.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/set_dialog.h"
#include "shell/shell_state.h"
#include "shell/start_screen.h"
#include "shell/tools_panel.h"
#include "shell/viewer.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/scratch_folder.h"
#include "tests/window_manager/window_manager_fixture.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

// The number of a main window or panel, for messages: 1..3 for a main window, 11..13
// for its panel, 0 for another.
int Number(Window w) {
  for (int i = 1; i <= 3; ++i) {
    if (w == Shell.MainWindows[i]) return i;
    if (w == Panel(i)) return 10 + i;
  }
  return 0;
}

// Once the window manager has settled: the panel of main window i is the one shown,
// above its window, and the window has the focus.
::testing::AssertionResult PanelShownAboveFocusedWindow(int i) {
  const Window window = Shell.MainWindows[i];
  const auto holds = [i, window] {
    return VisiblePanel() == i && ScreenOwner(Panel(i)) == window &&
           StackedAbove(Panel(i), window) && ScreenFocus() == window && GetActiveWindow() == window;
  };
  if (Settles(holds)) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "panel shown " << VisiblePanel() << ", its owner " << Number(ScreenOwner(Panel(i)))
          << ", focus " << Number(ScreenFocus()) << ", active " << Number(GetActiveWindow())
          << ", stacked";
  for (Window w : StackingOrder())
    failure << " " << Number(w);
  return failure;
}

class StitcherWindowsTest : public StitcherTest {
 protected:
  void SetUp() override {
    StitcherTest::SetUp();
    SkipWithoutWindowManager();
  }

  // A set in a folder of its own, stitched as soon as its circle is placed.
  void StoreSetSettings(const ScratchFolder& shots) {
    WriteFisheyeSet(shots.Path(), "img", MakeEquirectPattern(480), CentredLens(240), 3,
                    ShotFormat::Jpeg);
    SettingsRecord record = BuiltInSettings(program.Path());
    SetSettingsText(record.LoadDir, shots.Path());
    record.RunAutoPosition = 1;
    record.SoundOff = 1;
    StoreSettings(record);
  }

  static void Stitch(Window positioning) { Click(FindControl(positioning, kPosStitchButton)); }
};

// The shown top-level window of ours whose caption starts with `start`, or none.
Window WindowCaptioned(std::string_view start) {
  for (Window w : TopLevelWindows())
    if (IsVisible(w) && GetWindowText(w).rfind(start, 0) == 0) return w;
  return kNoWindow;
}

// Whether the shown window with this caption has the X input focus.
bool HasTheKeyboard(const char* caption) {
  const Window w = WindowCaptioned(caption);
  return w != kNoWindow && ScreenFocus() == w;
}

TEST_F(StitcherWindowsTest, StartScreenStaysAboveAndEachPanelAboveItsWindow) {
  ScratchFolder shots;
  StoreSetSettings(shots);

  OnStartScreen([](Window start) {
    EXPECT_TRUE(Settles([start] { return HasScreenState(start, "_NET_WM_STATE_ABOVE"); }));
    // Staying above sizes nothing: 218 x 167 dialog units.
    EXPECT_EQ(GetClientRect(start).Width(), 327);
    EXPECT_EQ(GetClientRect(start).Height(), 271);
  });
  PressStart();
  OnMainWindow([](Window main) {
    // Before any set: the main window's panel stands above it from the start, and a
    // click on the main window leaves it there.
    EXPECT_TRUE(PanelShownAboveFocusedWindow(kMainWindow));
    ClickOnScreen(main, 700, 3);
    EXPECT_TRUE(PanelShownAboveFocusedWindow(kMainWindow));
    Click(FindControl(main, kCmdOpenFisheyes));
  });
  WithWindow("Load fisheye set", [](Window dialog) { Click(FindControl(dialog, kSetOpenButton)); });
  WithWindow(kPositioningCaption,
             [](Window dialog) { Click(FindControl(dialog, kPosStitchButton)); });
  When(
      [] {
        return MenuState(Shell.MainWindows[kMainWindow], kCmdSave) == 0 && Engine.BusyFlag == 0;
      },
      [] {
        const Window main = Shell.MainWindows[kMainWindow];
        const Window work = Shell.MainWindows[kWorkViewWindow];
        // After the stitch the user works in the work view: its panel is the one shown.
        EXPECT_TRUE(PanelShownAboveFocusedWindow(kWorkViewWindow));
        EXPECT_EQ(ScreenOwner(work), main);
        // The windows stand where the classic system puts their outer rectangles: the
        // panel's frame below the main window's menu bar, the work view's below its
        // toolbar, so that what stays above covers neither.
        const int menuBottom = ClientToScreen(main, {0, 0}).y;
        const int mainBottom = ClientToScreen(main, {0, GetClientRect(main).Height()}).y;
        EXPECT_GE(ScreenFrame(Panel(kWorkViewWindow)).top, menuBottom);
        EXPECT_GE(ScreenFrame(work).top, mainBottom);

        // A click on the main window (on its size label, clear of the other windows)
        // brings it up under its own panel.
        ClickOnScreen(main, 700, 3);
        EXPECT_TRUE(PanelShownAboveFocusedWindow(kMainWindow));

        // "360" shows the viewer with its panel over it, the keys going to the viewer.
        Click(FindControl(Panel(kMainWindow), 3016));
        EXPECT_TRUE(PanelShownAboveFocusedWindow(kViewerWindow));

        // A click into the work view, clear of the viewer, takes its panel back.
        ClickOnScreen(work, 700, 100);
        EXPECT_TRUE(PanelShownAboveFocusedWindow(kWorkViewWindow));
        ExitStitcher();
      });
  EXPECT_EQ(Run(), 0);
}

// With the real mouse and keyboard: "360" on the work view's panel activates the viewer
// every time, not only when it first comes up; a drag in the viewer ends when the button
// comes up.
TEST_F(StitcherWindowsTest, EveryPressOf360ActivatesTheViewerAndADragEndsAtTheRelease) {
  ScratchFolder shots;
  StoreSetSettings(shots);
  PressStart();
  OpenSetThen(shots.Path(), Stitch, [] {
    const Window work = Shell.MainWindows[kWorkViewWindow];
    const Window viewer = Shell.MainWindows[kViewerWindow];
    for (int round = 1; round <= 3; ++round) {
      ClickOnScreen(work, 700, 100);
      EXPECT_TRUE(PanelShownAboveFocusedWindow(kWorkViewWindow)) << "round " << round;
      ClickOnScreen(FindControl(Panel(kWorkViewWindow), 3016), 5, 5);
      EXPECT_TRUE(PanelShownAboveFocusedWindow(kViewerWindow)) << "round " << round;
    }

    MouseDownOnScreen(viewer, 200, 150);
    EXPECT_TRUE(Settles([] { return Viewer.ViewerDragState == 2; }));
    MouseMoveOnScreen(viewer, 202, 150);
    EXPECT_TRUE(Settles([] { return Viewer.ViewerAction == kViewerActionDrag; }));
    MouseUpOnScreen(viewer, 202, 150);
    EXPECT_TRUE(Settles([] { return Viewer.ViewerDragState == 1; }));
    EXPECT_EQ(Viewer.ViewerMoving, 0) << "the view stops turning";
    EXPECT_EQ(Viewer.ViewerAction, kViewerActionNone);
    ExitStitcher();
  });
  EXPECT_EQ(Run(), 0);
}

// Keys typed on the keyboard while the folder dialog that the set dialog opened is up: the
// main window's Ctrl+A ("Add a logo") is the text field's, not the main window's. The set
// dialog's own wait loop, once the folder dialog is gone, still gives it to the main window.
TEST_F(StitcherWindowsTest, KeysTypedInAModalDialogAreItsOwn) {
  ScratchFolder shots;
  StoreSetSettings(shots);
  const std::string typed = shots.Path() + "/..";
  PressStart();
  OpenSetThen(shots.Path(), Stitch, [] { PressKeyOnScreen('O', FCONTROL); });
  When([] { return HasTheKeyboard("Load fisheye set"); },
       [] {
         ClickOnScreen(FindControl(FindWindowByCaption("Load fisheye set"), kSetBrowseButton), 5,
                       5);
       });
  When([] { return HasTheKeyboard("Select DIR"); },
       [typed] {
         PressKeyOnScreen('A', FCONTROL);
         TypeOnScreen(typed);
       });
  When(
      [typed] {
        return Text(FindControl(FindWindowByCaption("Select DIR"), kFileDialogName)) == typed;
      },
      [] {
        EXPECT_EQ(Shell.LogoDialogRunning, 0);
        EXPECT_EQ(WindowCaptioned("Add a logo"), kNoWindow);
        PressKeyOnScreen(VK_ESCAPE);
      });
  When(
      [] {
        return !IsWindow(FindWindowByCaption("Select DIR")) && HasTheKeyboard("Load fisheye set");
      },
      [] { PressKeyOnScreen('A', FCONTROL); });
  When([] { return IsVisible(WindowCaptioned("Add a logo")); },
       [] {
         Click(FindControl(WindowCaptioned("Add a logo"), kLogoExitButton));
         Close(FindWindowByCaption("Load fisheye set"));
       });
  When(
      [] {
        return Shell.LogoDialogRunning == 0 && !IsWindow(FindWindowByCaption("Load fisheye set"));
      },
      [] { ExitStitcher(); });
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace qvx::test
