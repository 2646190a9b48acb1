// The layer's windows as a window manager stacks them: an owned window (a panel, a
// dialog, a message box) stays above its owner and comes up with it, a top-most window
// stays above the others, and a window shown without activation leaves the focus where
// it was.
#include <gtest/gtest.h>

#include "platform/automation.h"
#include "platform/ui.h"
#include "tests/window_manager/window_manager_fixture.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

intptr_t Quiet(Window, const Message&) {
  return 0;
}

class StackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitUi()) << "the window tests run under xvfb-run";
    ResetUi();
    SkipWithoutWindowManager();
  }
  void TearDown() override { ResetUi(); }

  // A shown top-level window at (x, y) dialog units, 200 x 100.
  static Window Shown(const char* caption, int x, int y, Window owner = kNoWindow) {
    const Window w = CreateDialog({caption, x, y, 200, 100, WS_CAPTION | WS_SYSMENU}, owner);
    ShowModeless(w, Quiet);
    return w;
  }
};

TEST_F(StackingTest, AnOwnedWindowStaysAboveItsOwnerAndComesUpWithIt) {
  // The owner's middle stays clear of the panel at its left and of the other window at
  // its lower right, so that clicks there reach it.
  const Window owner = Shown("Owner", 100, 100);
  // A tools panel: owned, placed and shown without activation over its owner's corner.
  const Window panel = CreateDialog({"Tools", 0, 0, 0, 0, WS_CAPTION}, owner);
  ShowModeless(panel, Quiet, false);
  SetWindowPos(panel, 20, 60, 150, 300,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  const Window other = Shown("Other", 200, 150);
  ASSERT_TRUE(Settles([&] { return ScreenFocus() == other; }));
  EXPECT_EQ(ScreenOwner(panel), owner);
  EXPECT_EQ(ScreenOwner(other), kNoWindow);

  // The user clicks the owner: it comes up under its panel, over the other window.
  ClickOnScreen(owner, 60, 20);
  EXPECT_TRUE(Settles([&] {
    return ScreenFocus() == owner && GetActiveWindow() == owner && StackedAbove(owner, other);
  }));
  EXPECT_TRUE(StackedAbove(panel, owner));

  // The panel shown anew without activation stays above and leaves the focus.
  ShowWindow(panel, SW_HIDE);
  SetWindowPos(panel, 20, 60, 150, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  RunFor(300);
  EXPECT_EQ(ScreenFocus(), owner);
  EXPECT_TRUE(StackedAbove(panel, owner));
  // Shown with activation the next time, it takes the focus.
  SetWindowPos(panel, 20, 60, 150, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ShowWindow(panel, SW_HIDE);
  ShowWindow(panel, SW_SHOW);
  EXPECT_TRUE(Settles([&] { return ScreenFocus() == panel; }));

  // A hidden owner passes the relation on to its own owner, none here; shown again it
  // takes it back.
  ShowWindow(owner, SW_HIDE);
  EXPECT_EQ(ScreenOwner(panel), kNoWindow);
  ShowWindow(owner, SW_SHOW);
  EXPECT_EQ(ScreenOwner(panel), owner);
  ClickOnScreen(other, 250, 100);
  ClickOnScreen(owner, 60, 20);
  EXPECT_TRUE(Settles([&] { return StackedAbove(owner, other) && StackedAbove(panel, owner); }));

  // A message box stands above its owner.
  bool seen = false;
  RunLater([&] {
    const Window box = FindWindowByCaption("Note");
    seen = ScreenOwner(box) == owner && Settles([&] { return StackedAbove(box, owner); });
    Click(FindControl(box, IDOK));
  });
  MessageBox(owner, "Saved.", "Note", MB_OK);
  EXPECT_TRUE(seen);
}

TEST_F(StackingTest, ATopMostWindowStaysAboveTheOthers) {
  const Window top = CreateDialog({"Top", 100, 100, 200, 100, WS_CAPTION | WS_SYSMENU}, kNoWindow);
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowModeless(top, Quiet);
  const Window other = Shown("Other", 200, 150);
  ASSERT_TRUE(Settles([&] { return HasScreenState(top, "_NET_WM_STATE_ABOVE"); }));
  // Asking to stay above moves and sizes nothing.
  EXPECT_EQ(GetClientRect(top).Width(), 300);
  EXPECT_EQ(GetClientRect(top).Height(), 163);

  ClickOnScreen(other, 250, 100);
  EXPECT_TRUE(Settles([&] { return ScreenFocus() == other; }));
  EXPECT_TRUE(StackedAbove(top, other));

  // No longer top-most: the next click brings the other window over it.
  SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(Settles([&] { return !HasScreenState(top, "_NET_WM_STATE_ABOVE"); }));
  ClickOnScreen(top, 60, 20);
  ClickOnScreen(other, 250, 100);
  EXPECT_TRUE(Settles([&] { return StackedAbove(other, top); }));
}

}  // namespace
}  // namespace qvx::test
