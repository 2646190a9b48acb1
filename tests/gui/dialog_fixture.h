// A clean program state for each test of the set and positioning dialogs, under Xvfb:
// the ui layer, the shell's, the engine's and the decoded picture's state, built-in
// settings whose folders are a scratch folder, and the shell's host installed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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

// Steps a test takes from within whatever message loop the program runs at the time (a
// dialog's wait loop, the loader's pump passes): every few milliseconds each waiting step
// whose condition holds is taken out and run. A step whose condition has not held after
// 20 seconds fails the test and ends the waiting dialogs.
struct PendingStep {
  std::function<bool()> ready;
  std::function<void()> action;
  std::chrono::steady_clock::time_point deadline;
};
inline std::vector<PendingStep> pending_steps;
inline constexpr int kStepTimerId = 1;

inline intptr_t StepPollerProc(ui::Window, const ui::Message& m) {
  if (m.msg != ui::WM_TIMER || m.id != kStepTimerId) return 0;
  for (size_t i = 0; i < pending_steps.size();) {
    if (pending_steps[i].ready()) {
      PendingStep step = std::move(pending_steps[i]);
      pending_steps.erase(pending_steps.begin() + static_cast<ptrdiff_t>(i));
      step.action();  // may add steps and run loops of its own
      i = 0;
    } else if (std::chrono::steady_clock::now() > pending_steps[i].deadline) {
      pending_steps.erase(pending_steps.begin() + static_cast<ptrdiff_t>(i));
      ADD_FAILURE() << "a test step never became ready";
      Shell.SetDialogState = 1;
      Positioning.EndValue = -1;
    } else {
      ++i;
    }
  }
  return 1;
}

// Runs `action` once `ready` holds, from within the message loop running then.
inline void WhenReady(std::function<bool()> ready, std::function<void()> action) {
  pending_steps.push_back({std::move(ready), std::move(action),
                           std::chrono::steady_clock::now() + std::chrono::seconds(20)});
}

// Runs `actions` on the top-level window with `caption` once it is open.
inline void WithWindow(const std::string& caption, std::function<void(ui::Window)> actions) {
  WhenReady([caption] { return ui::automation::FindWindowByCaption(caption) != ui::kNoWindow; },
            [caption, actions = std::move(actions)] {
              actions(ui::automation::FindWindowByCaption(caption));
            });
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
    pending_steps.clear();
    const ui::Window poller = ui::CreateDialog({"test steps", 0, 0, 10, 10}, ui::kNoWindow);
    ui::ShowModeless(poller, StepPollerProc, false);
    ui::SetTimer(poller, kStepTimerId, 5);
  }
  void TearDown() override {
    EXPECT_TRUE(pending_steps.empty()) << "steps left untaken";
    pending_steps.clear();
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

}  // namespace qvx::test
