// The mouse as the X server delivers it (XTest, the path of a user's hand): the window
// that took a press gets the drags and the release of that button, wherever the pointer
// is when the button comes up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/ui.h"
#include "tests/platform_gui/ui_fixture.h"

namespace qvx::ui::test {
namespace {

using namespace automation;

intptr_t Quiet(Window, const Message&) {
  return 0;
}

// The button messages in the log, and the moves made with a button held (a move to where
// the pointer is already counts once).
std::vector<std::string> ButtonLines() {
  std::vector<std::string> lines;
  for (const std::string& line : UiTest::log) {
    const bool moveWithoutButton =
        line.rfind("move", 0) == 0 && line.compare(line.size() - 2, 2, " 0") == 0;
    if (!moveWithoutButton && (lines.empty() || lines.back() != line)) lines.push_back(line);
  }
  return lines;
}

TEST_F(UiTest, ARealPressGivesItsWindowTheDragsAndTheReleaseOutsideIt) {
  // A pane in a dialog, as the viewer's frame or the positioning dialog's picture: the
  // dialog around it gets nothing of what starts on the pane.
  const Window dialog = CreateDialog({"Surface", 10, 10, 200, 100, WS_CAPTION}, kNoWindow);
  const Window pane = CreateChildDialog(dialog, 10, 10, 100, 60, WS_CHILD | WS_VISIBLE);
  ShowModeless(dialog, Quiet);
  ShowModeless(pane, Record);
  struct Case {
    bool right;
    const char *down, *drag, *dragOut, *up;
  };
  for (const Case& c : {Case{false, "ldown 20 20", "move 30 25 1", "move 400 25 1", "lup 400 25"},
                        Case{true, "rdown 20 20", "move 30 25 2", "move 400 25 2", "rup 400 25"}}) {
    log.clear();
    MouseDownOnScreen(pane, 20, 20, c.right);
    EXPECT_TRUE(RunUntil([&] { return Count(c.down) == 1; }, 5000)) << c.down;
    MouseMoveOnScreen(pane, 30, 25);
    EXPECT_TRUE(RunUntil([&] { return Count(c.drag) == 1; }, 5000)) << c.drag;
    // Dragged beyond the dialog's right edge and released there.
    MouseMoveOnScreen(pane, 400, 25);
    EXPECT_TRUE(RunUntil([&] { return Count(c.dragOut) == 1; }, 5000)) << c.dragOut;
    MouseUpOnScreen(pane, 400, 25, c.right);
    EXPECT_TRUE(RunUntil([&] { return Count(c.up) == 1; }, 5000)) << c.up;
    EXPECT_EQ(ButtonLines(), (std::vector<std::string>{c.down, c.drag, c.dragOut, c.up}));
  }
}

}  // namespace
}  // namespace qvx::ui::test
