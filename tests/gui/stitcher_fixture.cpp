#include "tests/gui/stitcher_fixture.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>

#include "engine/host.h"
#include "engine/state.h"
#include "shell/main_window.h"
#include "shell/settings_file.h"
#include "shell/shell_state.h"
#include "shell/start_screen.h"
#include "shell/startup.h"

namespace qvx::test {

using namespace ui::automation;

void StitcherTest::SetUp() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(ui::InitUi()) << "the window tests run under xvfb-run";
  ui::ResetUi();
  Variant.FisheyeCount = 3;
}

void StitcherTest::TearDown() {
  ui::ResetUi();
  Variant.FisheyeCount = 3;
  SetHost(nullptr);
}

void StitcherTest::StoreSettings(const SettingsRecord& record) {
  std::ofstream out(program.File(SettingsFileName()), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&record), sizeof record);
}

int StitcherTest::Run() {
  return StitcherMain(program.Path());
}

namespace {

// Steps wait in a queue; a timer on a hidden window of the test looks at the first one
// every 20 ms, inside whichever message loop runs (the start screen's, the main window's,
// a dialog's), and runs it once it is ready.
struct PendingStep {
  std::chrono::steady_clock::time_point deadline;
  std::function<bool()> ready;
  std::function<void()> step;
};
std::deque<PendingStep> pending_steps;
ui::Window step_timer_window{};
constexpr int kStepTimerId = 77;

intptr_t StepTimerProc(ui::Window, const ui::Message& m) {
  if (m.msg != ui::WM_TIMER || m.id != kStepTimerId || pending_steps.empty()) return 0;
  if (!pending_steps.front().ready()) {
    if (std::chrono::steady_clock::now() > pending_steps.front().deadline) {
      ADD_FAILURE() << "a step of the test never became ready";
      std::_Exit(1);
    }
    return 1;
  }
  std::function<void()> step = std::move(pending_steps.front().step);
  pending_steps.pop_front();
  step();
  return 1;
}

}  // namespace

void When(std::function<bool()> ready, std::function<void()> step) {
  if (!ui::IsWindow(step_timer_window)) {
    pending_steps.clear();
    step_timer_window = ui::CreateDialog({"test steps", 0, 0, 10, 10}, ui::kNoWindow);
    ui::ShowModeless(step_timer_window, StepTimerProc, false);
    ui::SetTimer(step_timer_window, kStepTimerId, 20);
  }
  pending_steps.push_back({std::chrono::steady_clock::now() + std::chrono::seconds(10),
                           std::move(ready), std::move(step)});
}

void OnStartScreen(std::function<void(ui::Window)> step) {
  When([] { return IsVisible(StartScreen.StartDialog); },
       [step] { step(StartScreen.StartDialog); });
}

void OnMainWindow(std::function<void(ui::Window)> step) {
  When([] { return IsVisible(Shell.MainWindows[kMainWindow]); },
       [step] { step(Shell.MainWindows[kMainWindow]); });
}

void PressStart() {
  OnStartScreen([](ui::Window start) { Click(FindControl(start, kStartButton)); });
}

void ExitStitcher() {
  Settings.SoundOff = 1;
  AnswerNextMessageBox(ui::IDYES);
  ChooseMenu(Shell.MainWindows[kMainWindow], kCmdExit);
}

void SaveScreenshot(ui::Window window, const std::string& name) {
  const char* folder = std::getenv("QVX_SCREENSHOT_DIR");
  if (folder == nullptr) return;
  Capture capture = CaptureWindow(window);
  EXPECT_TRUE(capture.SavePng(std::string(folder) + "/" + name));
}

}  // namespace qvx::test
