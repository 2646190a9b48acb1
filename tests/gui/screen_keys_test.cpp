// Keys typed on the X server's keyboard (XTest) on a desktop without a window manager,
// where the keyboard follows the pointer unless a window takes the input focus: a dialog
// the program opens takes the keys, wherever the pointer rests.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/shell_state.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

constexpr const char* kSaveCaption = "Save OV frame";

TEST_F(StitcherTest, TheSaveDialogTakesTheKeysTypedWithThePointerOverTheMainWindow) {
  ScratchFolder shots, saved;
  StoreSettings(WriteOffCentreSet(shots, saved, 240));
  PressStart();
  OpenSetThen(
      shots.Path(), [](Window dialog) { Click(FindControl(dialog, kPosStitchButton)); },
      [] {
        MouseMoveOnScreen(Shell.MainWindows[kMainWindow], 700, 3);
        PressKeyOnScreen('S', FCONTROL);
      });
  When([] { return IsVisible(FindWindowByCaption(kSaveCaption)); },
       [] { TypeOnScreen("keyed.jpg"); });
  When(
      [] {
        return Text(FindControl(FindWindowByCaption(kSaveCaption), kFileDialogName)) == "keyed.jpg";
      },
      [] { PressKeyOnScreen(VK_RETURN); });
  When(
      [&saved] { return Engine.BusyFlag == 0 && std::filesystem::exists(saved.File("keyed.jpg")); },
      [] { ExitStitcher(); });
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace qvx::test
