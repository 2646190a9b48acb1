// A clean program state for each test of the set and positioning dialogs, under Xvfb:
// the ui layer, the shell's, the engine's and the decoded picture's state, built-in
// settings whose folders are a scratch folder, and the shell's host installed.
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
#include "tests/support/scratch_folder.h"

namespace qvx::test {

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

// Runs `action` in the first pass of the running message loop at which `ready` holds.
// Each pass that finds it not ready lets the windows take their input (a wait of about
// 1 ms when none is there), as a loop with nothing to do would.
inline void WhenReady(std::function<bool()> ready, std::function<void()> action) {
  ui::automation::RunLater([ready = std::move(ready), action = std::move(action)]() mutable {
    if (ready()) {
      action();
      return;
    }
    ui::PumpOrSleep();
    WhenReady(std::move(ready), std::move(action));
  });
}

// Runs `actions` inside the running message loop on the top-level window with `caption`
// once it is there. When it never comes, the waiting dialogs are ended and the test fails.
inline void WithWindow(const std::string& caption, std::function<void(ui::Window)> actions) {
  ui::automation::RunLater([caption, actions = std::move(actions)] {
    const ui::Window window = ui::automation::FindWindowByCaption(caption);
    if (window == ui::kNoWindow) {
      ADD_FAILURE() << caption << " is not open";
      Shell.SetDialogState = 1;
      Positioning.EndValue = -1;
      return;
    }
    actions(window);
  });
}

}  // namespace qvx::test
