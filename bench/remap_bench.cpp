// The resampler and the projection at the working size of a real set (S = 3000).
//
// Targets on an 8-core machine: the full projection of three squares under 0.5 s, the
// preview of three under 0.1 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>

#include "base/constants.h"
#include "base/parallel.h"
#include "engine/cubic_sampler.h"
#include "engine/projection.h"
#include "engine/remap.h"
#include "engine/state.h"
#include "engine/work_images.h"

namespace qvx {
namespace {

constexpr int kSide = 3000;

// Each case runs on one core (argument 1) and on every core (argument 0), so the CPU
// time of the single-core run shows the cost of the arithmetic whatever the machine's
// load, and the other its wall time.
void UseWorkers(const benchmark::State& state) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  SetWorkerCount(state.range(0) == 0 ? cores : static_cast<int>(state.range(0)));
}

// A set of side S as the loader leaves it: three textured fisheye squares, angle range
// 2 pi, the distances of a typical lens.
void SetUpSet() {
  ResetEngineState();
  AllocateWorkImages(kSide * 4 / 3, kSide);
  for (int k = 1; k <= 3; ++k) {
    uint32_t* p = FisheyeSquareOf(k).FirstPixel();
    uint32_t seed = 12345u * k;
    for (int i = 0; i < kSide * kSide; ++i) {
      seed = seed * 1664525u + 1013904223u;
      p[i] = (seed >> 8) & 0x00FFFFFFu;
    }
  }
  Engine.AngleRange = kTwoPiF;
  Engine.DistanceHorz = 0.97f;
  Engine.DistanceVert = 1.02f;
  UpdateProjectionScales();
}

RemapJobRecord SquareJob(int k) {
  RemapJobRecord job;
  job.DstWidth = job.SrcWidth = kSide;
  job.DstHeight = job.SrcHeight = kSide;
  job.DstStride = job.SrcStride = 4 * kSide;
  job.SrcPixels = FisheyeSquareOf(k).FirstPixel();
  job.DstPixels = WorkRectOf(k).FirstPixel();
  return job;
}

// Mode 0 over the three squares: the resampling part of the full projection.
void BM_RemapSphereThreeSquares(benchmark::State& state) {
  UseWorkers(state);
  SetUpSet();
  Engine.ProjectionMode = kProjectSphereToFisheye;
  for (auto _ : state) {
    for (int k = 1; k <= 3; ++k)
      RemapImage(SquareJob(k));
  }
}
BENCHMARK(BM_RemapSphereThreeSquares)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the sampling kept to 128 bits, one pixel at a time: what the wide kernel
// gains where the processor has AVX2.
void BM_RemapSphereThreeSquares128Bits(benchmark::State& state) {
  const bool wide = UseWideVectors(false);
  BM_RemapSphereThreeSquares(state);
  UseWideVectors(wide);
}
BENCHMARK(BM_RemapSphereThreeSquares128Bits)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Mode 2 (lens scale) of one cut square into its fisheye square.
void BM_RemapLensScaleOneSquare(benchmark::State& state) {
  UseWorkers(state);
  SetUpSet();
  Engine.ProjectionMode = kProjectLensScale;
  Engine.LensFactorX = Engine.LensFactorY = 0.93f;
  for (auto _ : state)
    RemapImage(SquareJob(1));
  Engine.ProjectionMode = 0;
}
BENCHMARK(BM_RemapLensScaleOneSquare)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Mode 1 (the committed rotation) of one square.
void BM_RemapRotateOneSquare(benchmark::State& state) {
  UseWorkers(state);
  SetUpSet();
  Engine.ProjectionMode = kProjectRotate;
  Engine.WorkArea = kWorkAreaRect1;
  Engine.FisheyeRotateAngle[0] = 2.5f;
  for (auto _ : state)
    RemapImage(SquareJob(1));
  Engine.ProjectionMode = 0;
}
BENCHMARK(BM_RemapRotateOneSquare)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview of all three rectangles (the first projection of a set), compose included.
void BM_ProjectFisheyesPreview(benchmark::State& state) {
  UseWorkers(state);
  SetUpSet();
  for (auto _ : state)
    ProjectFisheyesPreview();
}
BENCHMARK(BM_ProjectFisheyesPreview)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole full projection: three remaps, commits, placement and seams.
void BM_ProjectFisheyesFull(benchmark::State& state) {
  UseWorkers(state);
  SetUpSet();
  for (auto _ : state) {
    state.PauseTiming();
    Engine.ProjectionDone = 0;
    Engine.AngleRange = kTwoPiF;
    UpdateProjectionScales();
    state.ResumeTiming();
    ProjectFisheyesFull();
  }
}
BENCHMARK(BM_ProjectFisheyesFull)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qvx
