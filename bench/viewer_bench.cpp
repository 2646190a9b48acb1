// The viewer's repaint (matrix and frame) at 640 x 480 from a 12000 x 6000 panorama, the
// largest frame over the panorama of a set with S = 6000, in a few views: the start
// view, looking down, zoomed fully in and fully out.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/parallel.h"
#include "base/pixel_image.h"
#include "shell/viewer.h"

namespace qvx {
namespace {

constexpr int kWidth = 12000;
constexpr int kHeight = 6000;

PixelImage panorama;

// A smooth scene with some grain, so that neighbouring samples differ.
bool SetUpViewer() {
  if (panorama.Empty()) {
    if (!panorama.Allocate(kWidth, kHeight, 2, 1)) return false;
    uint32_t state = 2654435761u;
    PixelView v = panorama.View();
    for (int r = 0; r < v.height; ++r) {
      for (int c = 0; c < v.width; ++c) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const int grain = static_cast<int>(state & 15);
        v.At(c, r) =
            static_cast<uint32_t>(((c / 40) & 0xFF) << 16 | ((r / 40 + grain) & 0xFF) << 8 |
                                  (((c + r) / 80 + grain) & 0xFF));
      }
    }
  }
  ResetViewerState();
  SetViewerSource(panorama.FirstPixel(), kWidth, kHeight, 4 * kWidth);
  SetViewerStartValues();
  InitViewerConstants();
  BuildViewerTables();
  SetViewerSizeFromIndex(6);
  return true;
}

void RunViewer(benchmark::State& state, float yaw, float pitch, float fov) {
  if (!SetUpViewer()) {
    state.SkipWithError("the panorama could not be allocated");
    return;
  }
  Viewer.ViewerYaw = yaw;
  Viewer.ViewerPitch = pitch;
  Viewer.ViewerFov = fov;
  const int saved_workers = WorkerCount();
  if (state.range(0) > 0) SetWorkerCount(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PrepareViewerFrame(true);
    benchmark::ClobberMemory();
  }
  SetWorkerCount(saved_workers);
  state.SetItemsProcessed(state.iterations() * Viewer.ViewerWidth * Viewer.ViewerHeight);
}

void BM_ViewerStartView(benchmark::State& state) {
  RunViewer(state, -90, 0, 65);
}
void BM_ViewerLookingDown(benchmark::State& state) {
  RunViewer(state, 40, 70, 65);
}
void BM_ViewerZoomedIn(benchmark::State& state) {
  RunViewer(state, 10, -20, 24.6f);
}
void BM_ViewerZoomedOut(benchmark::State& state) {
  RunViewer(state, 170, 10, 100.2f);
}

// Argument: the number of threads, 0 for every core.
BENCHMARK(BM_ViewerStartView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewerLookingDown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewerZoomedIn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewerZoomedOut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qvx
