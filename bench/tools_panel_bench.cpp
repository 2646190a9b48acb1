// The tools panels' actions at side S = 3000 (a panorama of 6000 x 3000), each sent to a
// real panel as its control would send it, through the shell's host: a distance click
// with its quick preview, a brightness thumb release, a seam-size choice (compose and
// seams), a colour page step; and the creation of the three panels. Needs a display
// (xvfb-run). Arg: the number of worker threads.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/parallel.h"
#include "engine/compose.h"
#include "engine/host.h"
#include "engine/projection.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "platform/ui.h"
#include "shell/shell_host.h"
#include "shell/shell_state.h"
#include "shell/tools_panel.h"

namespace qvx {
namespace {

constexpr int kSide = 3000;
constexpr float kTwoPiF = 6.28318548f;

ShellHost shell_host;

void FillSquares() {
  for (int k = 1; k <= 3; ++k) {
    uint32_t* p = FisheyeSquareOf(k).FirstPixel();
    uint32_t seed = 12345u * k;
    for (int i = 0; i < kSide * kSide; ++i) {
      seed = seed * 1664525u + 1013904223u;
      p[i] = (seed >> 8) & 0x00FFFFFFu;
    }
  }
}

// The three main windows, each subclassed and given its icon: the icon is its first
// message, which builds its panel.
void CreateMainWindowsWithPanels() {
  for (int i = 1; i <= 3; ++i) {
    Shell.WindowCount = i;
    const ui::Window w = ui::CreateDialog({"main", 0, 0, 100, 50, ui::WS_CAPTION}, ui::kNoWindow);
    Shell.MainWindows[i] = w;
    Shell.SavedWindowProcs[i] = ui::SetWindowProc(w, ToolsSubclassProc);
    ui::SetIcon(w, ui::Bitmap{});
  }
}

// A loaded set with its panels, once; false without a display or memory.
bool SetUpSetWithPanels() {
  if (Engine.FisheyeSize == kSide && Shell.ToolsPanels[1] != ui::kNoWindow) return true;
  if (!ui::InitUi()) return false;
  ResetEngineState();
  ResetShellState();
  if (!AllocateWorkImages(kSide * 4 / 3, kSide)) return false;
  FillSquares();
  Settings = BuiltInSettings("");
  Engine.AngleRange = kTwoPiF;
  Engine.DistanceHorz = 0.97f;
  Engine.DistanceVert = 1.02f;
  UpdateProjectionScales();
  SetHost(&shell_host);
  CreateMainWindowsWithPanels();
  Shell.ViewWindowsCreated = 1;
  ProjectFisheyesPreview();
  ComposePanorama();
  return true;
}

ui::Message Command(int id, int code) {
  ui::Message m;
  m.msg = ui::WM_COMMAND;
  m.id = id;
  m.code = code;
  m.source = ui::GetDlgItem(Shell.ToolsPanels[1], id);
  return m;
}

ui::Message Trackbar(int id, int code, int pos) {
  ui::Message m;
  m.msg = ui::WM_HSCROLL;
  m.id = id;
  m.code = code;
  m.pos = pos;
  m.source = ui::GetDlgItem(Shell.ToolsPanels[1], id);
  return m;
}

// Runs `action` once per iteration on a set with its panels, the automatic mode already on
// `lastAction`, so that each iteration is the steady click.
template <typename Action>
void RunAction(benchmark::State& state, int lastAction, Action action) {
  if (!SetUpSetWithPanels()) {
    state.SkipWithError("no display, or the work images could not be allocated");
    return;
  }
  SetWorkerCount(static_cast<int>(state.range(0)));
  Engine.LastAction = lastAction;
  int n = 0;
  for (auto _ : state)
    action(n++);
}

void BM_DistanceClickWithPreview(benchmark::State& state) {
  RunAction(state, kActionStitch, [](int n) {
    ui::SendMessage(Shell.ToolsPanels[1], Command(n % 2 == 0 ? 578 : 579, ui::BN_CLICKED));
  });
}

void BM_BrightnessThumbRelease(benchmark::State& state) {
  RunAction(state, kActionBrightness, [](int n) {
    ui::SendMessage(Shell.ToolsPanels[1],
                    Trackbar(kToolsBrightnessTrackbar1, ui::TB_THUMBPOSITION, 100 + n % 50));
  });
}

void BM_SeamSizeChoice(benchmark::State& state) {
  RunAction(state, kActionNone, [](int n) {
    ui::SetCurSel(ui::GetDlgItem(Shell.ToolsPanels[1], kToolsSeamList), n % 4);
    ui::SendMessage(Shell.ToolsPanels[1], Command(kToolsSeamList, ui::CBN_SELENDOK));
  });
}

void BM_ColourPageStep(benchmark::State& state) {
  RunAction(state, kActionBrightness, [](int n) {
    ui::SendMessage(
        Shell.ToolsPanels[1],
        Trackbar(kToolsColourTrackbarRed, n % 2 == 0 ? ui::TB_PAGEDOWN : ui::TB_PAGEUP, 0));
  });
}

// The three panels of a fresh set of main windows, from their first messages on.
void BM_CreateThreePanels(benchmark::State& state) {
  if (!ui::InitUi()) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    ui::ResetUi();
    ResetShellState();
    Settings = BuiltInSettings("");
    state.ResumeTiming();
    CreateMainWindowsWithPanels();
  }
  ui::ResetUi();
  ResetShellState();
}

BENCHMARK(BM_DistanceClickWithPreview)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BrightnessThumbRelease)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SeamSizeChoice)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourPageStep)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateThreePanels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qvx
