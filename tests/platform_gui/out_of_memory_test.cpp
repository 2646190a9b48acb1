// A window callback that runs out of memory: the command stops there, the program goes
// on, and the user is told once, after the callback has returned.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "platform/automation.h"
#include "platform/ui.h"
#include "tests/platform_gui/ui_fixture.h"

namespace qvx::ui::test {
namespace {

using namespace automation;

constexpr int kFailingButton = 100, kWorkingButton = 101;

int work_done = 0;

intptr_t RunsOutOfMemory(Window, const Message& m) {
  if (m.msg != WM_COMMAND || m.code != BN_CLICKED) return 0;
  if (m.id == kFailingButton) throw std::bad_alloc();
  ++work_done;
  return 0;
}

TEST_F(UiTest, ACallbackOutOfMemoryIsToldOnceAndTheProgramGoesOn) {
  work_done = 0;
  const Window dialog = CreateDialog({"Work", 10, 10, 200, 100, WS_CAPTION}, kNoWindow);
  const Window failing =
      CreateControl(dialog, {ControlClass::Button, kFailingButton, "Fail", 5, 5, 50, 14, 0, 0});
  const Window working =
      CreateControl(dialog, {ControlClass::Button, kWorkingButton, "Work", 60, 5, 50, 14, 0, 0});
  ShowModeless(dialog, RunsOutOfMemory);

  const std::string told = std::string(kOutOfMemoryCaption) + "|" + kOutOfMemoryText + "|16";
  // Two answers, so that a second box would be counted rather than wait for a user; the
  // one left answers the last failure below.
  AnswerNextMessageBox(IDOK);
  AnswerNextMessageBox(IDOK);
  Click(failing);
  Click(failing);  // a second failure before the box is shown adds no box
  EXPECT_TRUE(MessageBoxesShown().empty()) << "the box waits until the callback has returned";
  ASSERT_TRUE(RunUntil([] { return !MessageBoxesShown().empty(); }, 5000));
  RunFor(50);
  ASSERT_EQ(MessageBoxesShown().size(), 1u);
  EXPECT_EQ(MessageBoxesShown()[0], told);

  Click(working);
  EXPECT_EQ(work_done, 1) << "the window takes commands again";
  Click(failing);
  ASSERT_TRUE(RunUntil([] { return MessageBoxesShown().size() == 2; }, 5000));
  EXPECT_EQ(MessageBoxesShown()[1], told) << "a later failure is told again";
}

}  // namespace
}  // namespace qvx::ui::test
