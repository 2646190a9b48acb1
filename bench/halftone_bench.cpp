// Halftone stretch of the work view: a 12000 x 6000 panorama shown in a 1024 x 576 view,
// fitted (area averaging over about 12 x 12 pixels per screen pixel), at 1:1 and zoomed
// in (interpolation), and a 72 x 72 repaint of the fitted view (a brush dab).
#include <benchmark/benchmark.h>

#include <vector>

#include "base/parallel.h"
#include "platform/halftone.h"

namespace {

using qvx::platform::PixelBlock;
using qvx::platform::PixelRect;

constexpr int kWidth = 12000, kHeight = 6000;

const std::vector<uint32_t>& Panorama() {
  static const std::vector<uint32_t> cells = [] {
    std::vector<uint32_t> c(static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < c.size(); ++i)
      c[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    return c;
  }();
  return cells;
}

void Stretch(benchmark::State& state, PixelRect dest, PixelRect visible) {
  PixelBlock source{Panorama().data(), kWidth, kHeight, kWidth, true};
  std::vector<uint32_t> out(static_cast<size_t>(visible.width) * visible.height);
  for (auto _ : state) {
    qvx::platform::StretchHalftone(source, dest, visible, out.data(), visible.width);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_FittedView(benchmark::State& state) {
  Stretch(state, {0, 0, 1024, 512}, {0, 0, 1024, 576});
}
// The same on one core: the work the bands share.
void BM_FittedViewOneWorker(benchmark::State& state) {
  int workers = qvx::WorkerCount();
  qvx::SetWorkerCount(1);
  Stretch(state, {0, 0, 1024, 512}, {0, 0, 1024, 576});
  qvx::SetWorkerCount(workers);
}
void BM_OneToOneScrolled(benchmark::State& state) {
  Stretch(state, {-5000, -2000, kWidth, kHeight}, {0, 0, 1024, 576});
}
void BM_ZoomedIn(benchmark::State& state) {
  Stretch(state, {-20000, -9000, kWidth * 4, kHeight * 4}, {0, 0, 1024, 576});
}
void BM_BrushDabRepaint(benchmark::State& state) {
  Stretch(state, {0, 0, 1024, 512}, {400, 200, 72, 72});
}

BENCHMARK(BM_FittedView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FittedViewOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneToOneScrolled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomedIn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrushDabRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
