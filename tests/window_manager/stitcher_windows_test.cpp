// The stitcher's windows under a window manager, as a user meets them: the start screen
// stays above the other windows; after the first stitch the work view's tools panel is
// the one shown; clicks on the screen hand the panel over to the window clicked, and every
// panel stays above its window without taking the focus from it.
#include <gtest/gtest.h>

#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/set_dialog.h"
#include "shell/shell_state.h"
#include "shell/start_screen.h"
#include "shell/tools_panel.h"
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
};

TEST_F(StitcherWindowsTest, StartScreenStaysAboveAndEachPanelAboveItsWindow) {
  ScratchFolder shots;
  WriteFisheyeSet(shots.Path(), "img", MakeEquirectPattern(480), CentredLens(240), 3,
                  ShotFormat::Jpeg);
  SettingsRecord record = BuiltInSettings(program.Path());
  SetSettingsText(record.LoadDir, shots.Path());
  record.RunAutoPosition = 1;
  record.SoundOff = 1;
  StoreSettings(record);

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

}  // namespace
}  // namespace qvx::test
