// The work view at S = 3000 (a 6000 x 3000 panorama): one Clear Logic brush dab of the
// largest radius (R = 50) with the re-blend of its seam, alone and with the repaint of
// its 72 x 72 area in the real window; and a repaint of the whole view, fitted and at 1:1.
// The window cases need a display (run under xvfb-run); without one they are skipped.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/pixel_image.h"
#include "engine/compose.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "platform/ui.h"
#include "shell/shell_state.h"
#include "shell/work_view.h"

namespace qvx {
namespace {

constexpr int kSide = 3000;

void FillScene(PixelImage& image, int shift) {
  PixelView v = image.View();
  for (int r = 0; r < v.height; ++r)
    for (int c = 0; c < v.width; ++c)
      v.At(c, r) = static_cast<uint32_t>(((c / 12 + shift) & 0xFF) << 16 | (r / 12 & 0xFF) << 8 |
                                         ((c + r) / 24 & 0xFF));
}

// A composed set with Clear Logic on and the brush at its largest radius.
bool SetUpSet() {
  if (Engine.FisheyeSize != kSide) {
    if (!AllocateWorkImages(kSide, kSide)) return false;
    for (int k = 0; k < 3; ++k)
      FillScene(Engine.WorkRect[k], 7 * k);
    ComposePanorama();
    InitPanoramaBitmapInfo();
  }
  Engine.ClearLogicOn = 1;
  Engine.ClearLogicRadius = 25;
  Engine.ClearLogicFill = 2;
  WorkView.ViewScrollMaxX = 0;
  return true;
}

// The work view as the main window makes it; false without a display.
bool ShowWorkView(float zoom) {
  if (!ui::InitUi()) return false;
  if (!ui::IsWindow(Shell.MainWindows[kWorkViewWindow])) {
    ui::Window view = ui::CreateDialog(
        {"Main rect window", 98, 19, 576, 370,
         ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_HSCROLL | ui::WS_VSCROLL},
        ui::kNoWindow);
    Shell.MainWindows[kWorkViewWindow] = view;
    ui::ShowModeless(view, RectViewProc, true);
  }
  WorkView.RectViewZoom = zoom;
  UpdateRectViewZoom(true);
  while (ui::PumpMessage()) {
  }
  return true;
}

// Dabs along the three seams (left near column 1000, middle 3000, right 5000), each with
// the pens 0..3 in turn, so the mask keeps changing.
void Dabs(benchmark::State& state, bool inWindow) {
  if (!SetUpSet()) {
    state.SkipWithError("the work images could not be allocated");
    return;
  }
  if (inWindow && !ShowWorkView(kSide * 2 / 848.0f)) {
    state.SkipWithError("no display");
    return;
  }
  const int columns[3] = {1000, 3000, 5000};
  int k = 0;
  for (auto _ : state) {
    Engine.ImpositionPenMode = k % 4;
    const int px = columns[k % 3] + (k / 3) % 40, py = 500 + (k * 37) % 2000;
    PaintImpositionMask(px, py, 100 + k % 600, 100 + k % 400);
    ++k;
  }
}

// Without the window: the mask and the seam only.
void BM_BrushDabWithSeam(benchmark::State& state) {
  const ui::Window saved = Shell.MainWindows[kWorkViewWindow];
  Shell.MainWindows[kWorkViewWindow] = ui::kNoWindow;
  Dabs(state, false);
  Shell.MainWindows[kWorkViewWindow] = saved;
}
void BM_BrushDabWithSeamAndRepaint(benchmark::State& state) {
  Dabs(state, true);
}

void WholeView(benchmark::State& state, float zoom) {
  if (!SetUpSet()) {
    state.SkipWithError("the work images could not be allocated");
    return;
  }
  if (!ShowWorkView(zoom)) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state)
    RefreshPanoramaView();
}
void BM_RepaintFittedView(benchmark::State& state) {
  WholeView(state, kSide * 2 / 848.0f);
}
void BM_RepaintOneToOne(benchmark::State& state) {
  WholeView(state, 1.0f);
}

BENCHMARK(BM_BrushDabWithSeam)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrushDabWithSeamAndRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintFittedView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintOneToOne)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qvx
