#include "tests/gui/stitcher_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>

#include "engine/host.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "shell/logo_strip.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/set_dialog.h"
#include "shell/settings_file.h"
#include "shell/shell_state.h"
#include "shell/start_screen.h"
#include "shell/startup.h"
#include "shell/work_view.h"
#include "tests/support/fisheye_set.h"

namespace qvx::test {

using namespace ui::automation;

void StitcherTest::SetUp() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(ui::InitUi()) << "the window tests run under xvfb-run";
  ui::ResetUi();
  Variant.FisheyeCount = 3;
  // StitcherMain resets the state it owns; the dialogs' state is left from a test before
  // (a set dialog's last list choice points into that test's folder).
  ResetSetDialogState();
  ResetPositioningDialogState();
  ResetWorkViewState();
  ResetLogoState();
  ResetStartScreenState();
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

SettingsRecord StitcherTest::WriteOffCentreSet(const ScratchFolder& shots,
                                               const ScratchFolder& saved, int shotHeight) {
  const FisheyeLens lens = OffCentreLens(shotHeight, BuiltInSettings("").DistanceVert);
  EXPECT_EQ(WriteFisheyeSet(shots.Path(), "img", MakeEquirectPattern(2 * shotHeight), lens, 3,
                            ShotFormat::Jpeg)
                .size(),
            3u);
  SettingsRecord record = BuiltInSettings(program.Path());
  SetSettingsText(record.LoadDir, shots.Path());
  SetSettingsText(record.SaveDir, saved.Path());
  record.SoundOff = 1;
  return record;
}

int StitcherTest::Run() {
  return StitcherMain(program.Path());
}

namespace {

// Steps wait in a queue; a timer on a hidden window of the test looks at the first one
// every 20 ms, inside whichever message loop runs (the start screen's, the main window's,
// a dialog's), and runs it once it is ready. A step's 10 seconds start when it comes
// first, so a long session of steps has the time it needs.
struct PendingStep {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::function<bool()> ready;
  std::function<void()> step;
};
constexpr std::chrono::seconds kStepPatience{10};
std::deque<PendingStep> pending_steps;
ui::Window step_timer_window{};
constexpr int kStepTimerId = 77;
constexpr const char* kStepTimerCaption = "test steps";

// Whether the steps' timer window of this ui layer is there. ResetUi (between tests, and
// within a test that starts the program twice) destroys it and starts window handles
// anew, so the handle kept from before may name one of the program's windows: the
// window is known by its caption, which no window of the program has.
bool StepTimerWindowExists() {
  return ui::IsWindow(step_timer_window) &&
         ui::GetWindowText(step_timer_window) == kStepTimerCaption;
}

intptr_t StepTimerProc(ui::Window, const ui::Message& m) {
  if (m.msg != ui::WM_TIMER || m.id != kStepTimerId || pending_steps.empty()) return 0;
  PendingStep& first = pending_steps.front();
  if (!first.deadline) first.deadline = std::chrono::steady_clock::now() + kStepPatience;
  if (!first.ready()) {
    if (std::chrono::steady_clock::now() > *first.deadline) {
      ADD_FAILURE() << "a step of the test never became ready";
      std::_Exit(1);
    }
    return 1;
  }
  std::function<void()> step = std::move(first.step);
  pending_steps.pop_front();
  step();
  return 1;
}

}  // namespace

void When(std::function<bool()> ready, std::function<void()> step) {
  if (!StepTimerWindowExists()) {
    // Steps left from before the reset belonged to windows that are gone.
    pending_steps.clear();
    step_timer_window = ui::CreateDialog({kStepTimerCaption, 0, 0, 10, 10}, ui::kNoWindow);
    ui::ShowModeless(step_timer_window, StepTimerProc, false);
    ui::SetTimer(step_timer_window, kStepTimerId, 20);
  }
  pending_steps.push_back({std::nullopt, std::move(ready), std::move(step)});
}

void OnStartScreen(std::function<void(ui::Window)> step) {
  When([] { return IsVisible(StartScreen.StartDialog); },
       [step] { step(StartScreen.StartDialog); });
}

void OnMainWindow(std::function<void(ui::Window)> step) {
  When([] { return IsVisible(Shell.MainWindows[kMainWindow]); },
       [step] { step(Shell.MainWindows[kMainWindow]); });
}

void OnPaintedPositioningDialog(std::function<void(ui::Window)> step) {
  auto dialog = [] { return ui::automation::FindWindowByCaption(kPositioningCaption); };
  When(
      [dialog] {
        // The pane's paint writes the square's position into the read-outs.
        return IsVisible(dialog()) && !Text(FindControl(dialog(), kPosXLabel)).empty();
      },
      [dialog, step] { step(dialog()); });
}

void PressStart() {
  OnStartScreen([](ui::Window start) { Click(FindControl(start, kStartButton)); });
}

void OpenSetThen(const std::string& folder, std::function<void(ui::Window)> onPositioning,
                 std::function<void()> then) {
  constexpr const char* kSetCaption = "Load fisheye set";
  OnMainWindow([folder](ui::Window main) {
    Shell.FisheyeFolder = folder;
    ChooseMenu(main, kCmdOpenFisheyes);
  });
  When([] { return IsVisible(FindWindowByCaption(kSetCaption)); },
       [] { Click(FindControl(FindWindowByCaption(kSetCaption), kSetOpenButton)); });
  if (onPositioning) {
    When([] { return IsVisible(FindWindowByCaption(kPositioningCaption)); },
         [onPositioning] { onPositioning(FindWindowByCaption(kPositioningCaption)); });
  }
  When([] { return Shell.OpenSetRunning == 0 && Engine.BusyFlag == 0; }, std::move(then));
}

ui::Window Panel(int i) {
  return Shell.ToolsPanels[i];
}

int VisiblePanel() {
  int shown = 0;
  for (int i = 1; i <= 3; ++i) {
    if (!IsVisible(Panel(i))) continue;
    if (shown != 0) return 0;
    shown = i;
  }
  return shown;
}

void ExitStitcher() {
  Settings.SoundOff = 1;
  AnswerNextMessageBox(ui::IDYES);
  ChooseMenu(Shell.MainWindows[kMainWindow], kCmdExit);
}

}  // namespace qvx::test
