// A clean program state for each test of the set and positioning dialogs, under Xvfb:
// the ui layer, the shell's, the engine's and the decoded picture's state, built-in
// settings whose folders are a scratch folder, and the shell's host installed. Tests act
// inside the dialogs' own loops through When (stitcher_fixture.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "codecs/decoded_picture.h"
#include "engine/host.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/set_dialog.h"
#include "shell/shell_host.h"
#include "shell/shell_state.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {

// Runs `actions` on the top-level window with `caption`, from within the message loop
// running then, once that window is shown (after the steps queued before it).
inline void WithWindow(const std::string& caption, std::function<void(ui::Window)> actions) {
  When(
      [caption] { return ui::automation::IsVisible(ui::automation::FindWindowByCaption(caption)); },
      [caption, actions = std::move(actions)] {
        actions(ui::automation::FindWindowByCaption(caption));
      });
}

// The ramp a pixel near the top of an owner-drawn button belongs to.
inline const char* RampAt(const ui::automation::Capture& shot) {
  const uint32_t c = shot.At(3, 3);
  const int r = c >> 16, g = (c >> 8) & 255, b = c & 255;
  if (r == 0 && b == 0 && g >= 150) return "green";
  if (r == 0 && b > g && b >= 150) return "blue";
  if (r == g && g == b && r >= 150) return "grey";
  return "none";
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(ui::InitUi()) << "the window tests run under xvfb-run";
    ui::ResetUi();
    ResetShellState();
    ResetEngineState();
    ResetDecodedState();
    ResetSetDialogState();
    ResetPositioningDialogState();
    Variant.FisheyeCount = 3;
    DefaultSettings = BuiltInSettings(folder.Path());
    Settings = DefaultSettings;
    Shell.ProgramFolder = Shell.StartFolder = Shell.FisheyeFolder = folder.Path();
    Shell.LogoFolder = folder.Path() + "/";
    SetHost(&host);
  }
  void TearDown() override {
    SetHost(nullptr);
    ui::ResetUi();
    ResetEngineState();
    ResetDecodedState();
    Variant.FisheyeCount = 3;
  }

  // The main window as the program builds it, shown without its modal loop (the test's
  // own loops run it).
  ui::Window ShowMainWindow() {
    const ui::Window main =
        ui::CreateDialog({"QVX", 0, 0, 678, 30, ui::WS_CAPTION | ui::WS_SYSMENU}, ui::kNoWindow);
    Shell.MainWindows[kMainWindow] = main;
    ui::SetMenu(main, BuildMainMenu());
    BuildMainControls(main);
    ui::SetAccelerators(main, MainAccelerators());
    ui::ShowModeless(main, MainDialogProc);
    return main;
  }

  ScratchFolder folder;
  ShellHost host;
};

}  // namespace qvx::test
