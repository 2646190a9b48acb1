// The corrections that run on every click or slider move, at side S = 3000 (a panorama
// of 6000 x 3000). Each correction ends with ComposePanorama; BM_Compose shows that
// share on its own.
#include <benchmark/benchmark.h>

#include <random>

#include "base/parallel.h"
#include "engine/colour.h"
#include "engine/compose.h"
#include "engine/rotation.h"
#include "engine/sharpen.h"
#include "engine/state.h"
#include "engine/work_images.h"

namespace qvx {
namespace {

constexpr int kSide = 3000;

void FillRandom(PixelImage& image, uint32_t seed) {
  std::mt19937 random(seed);
  uint32_t* p = image.FirstPixel();
  for (size_t i = 0; i < static_cast<size_t>(image.Width()) * image.Height(); ++i)
    p[i] = random();
}

// The work images of one set, allocated once and filled with noise.
void SetUpSet() {
  if (Engine.FisheyeSize == kSide) return;
  ResetEngineState();
  if (!AllocateWorkImages(kSide, kSide)) std::abort();
  for (int k = 1; k <= 3; ++k)
    FillRandom(FisheyeSquareOf(k), k);
  FillRandom(Engine.Panorama, 9);
}

// Arg: the number of worker threads.
void BM_QuickRotation(benchmark::State& state) {
  SetUpSet();
  SetWorkerCount(static_cast<int>(state.range(0)));
  Engine.MultiMode = 0;
  Engine.WorkArea = kWorkAreaRect2;
  Engine.FisheyeRotateAngle[1] = 12.3f;
  for (auto _ : state)
    RotateFisheyeSquare();
}
BENCHMARK(BM_QuickRotation)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BrightnessPreview(benchmark::State& state) {
  SetUpSet();
  SetWorkerCount(static_cast<int>(state.range(0)));
  Engine.FisheyeBrightness[0] = 100;
  for (auto _ : state)
    ApplyFisheyeBrightness(1);
}
BENCHMARK(BM_BrightnessPreview)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sharpen(benchmark::State& state) {
  SetUpSet();
  SetWorkerCount(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    FillRandom(Engine.Panorama, 9);
    state.ResumeTiming();
    SharpenPanorama();
  }
}
BENCHMARK(BM_Sharpen)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Compose(benchmark::State& state) {
  SetUpSet();
  SetWorkerCount(static_cast<int>(state.range(0)));
  for (auto _ : state)
    ComposePanorama();
}
BENCHMARK(BM_Compose)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qvx
