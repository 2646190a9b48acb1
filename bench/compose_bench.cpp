// Compose (placement of the three rectangles and the three seams) at S = 3000, that is a
// 6000 x 3000 panorama, in the modes the tools panels offer; the re-blend of one seam
// over the rows of a brush dab; and the compose of the two-fisheye build.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/parallel.h"
#include "base/pixel_image.h"
#include "engine/compose.h"
#include "engine/seams.h"
#include "engine/state.h"
#include "engine/work_images.h"

namespace qvx {
namespace {

constexpr int kSide = 3000;

// A smooth scene with some grain, shifted per rectangle, as overlapping shots look.
void FillScene(PixelImage& image, int shift) {
  uint32_t state = 2654435761u * static_cast<uint32_t>(shift + 1);
  PixelView v = image.View();
  for (int r = 0; r < v.height; ++r) {
    for (int c = 0; c < v.width; ++c) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int grain = static_cast<int>(state & 15);
      const int red = (c / 12 + shift) & 0xFF, green = (r / 12 + grain) & 0xFF;
      const int blue = ((c + r) / 24 + grain) & 0xFF;
      v.At(c, r) = static_cast<uint32_t>(red << 16 | green << 8 | blue);
    }
  }
}

// Brush dabs of radius 150 with every pen, five along each seam.
void PaintMask() {
  PixelView mask = Engine.ImpositionMask.View();
  for (int seam_x : {1000, 3000, 5000}) {
    for (int dab = 0; dab < 5; ++dab) {
      const int cx = seam_x, cy = 300 + 600 * dab;
      for (int r = cy - 150; r <= cy + 150; ++r) {
        for (int c = cx - 150; c <= cx + 150; ++c) {
          if ((c - cx) * (c - cx) + (r - cy) * (r - cy) > 150 * 150) continue;
          mask.At(c, r) = ImpositionMaskCell(dab % 4, 255 - (c - cx + 150) / 2);
        }
      }
    }
  }
}

// A set at the home positions; the modes as a fresh start has them (SeamSize 0.40, no
// smoothing, no morph, mask off).
bool SetUpSet() {
  if (Engine.FisheyeSize != kSide) {
    if (!AllocateWorkImages(kSide, kSide)) return false;
    for (int k = 0; k < 3; ++k)
      FillScene(Engine.WorkRect[k], 7 * k);
    PaintMask();
  }
  Engine.Rect3X = 500;
  Engine.Rect2X = 2500;
  Engine.Rect2Y = Engine.Rect3Y = 1;
  Engine.SeamSize = 0.40f;
  Engine.GaussianSeamFilter = 0;
  Engine.MorphMode = 0;
  Engine.ClearLogicOn = 0;
  return true;
}

void RunCompose(benchmark::State& state, int gaussian, int morph, int clearLogic) {
  if (!SetUpSet()) {
    state.SkipWithError("the work images could not be allocated");
    return;
  }
  Engine.GaussianSeamFilter = gaussian;
  Engine.MorphMode = morph;
  Engine.ClearLogicOn = clearLogic;
  const int saved_workers = WorkerCount();
  if (state.range(0) > 0) SetWorkerCount(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ComposePanorama();
    benchmark::ClobberMemory();
  }
  SetWorkerCount(saved_workers);
}

void BM_Compose(benchmark::State& state) {
  RunCompose(state, 0, 0, 0);
}
void BM_ComposeGaussian(benchmark::State& state) {
  RunCompose(state, 1, 0, 0);
}
void BM_ComposeMorph(benchmark::State& state) {
  RunCompose(state, 0, 1, 0);
}
void BM_ComposeClearLogic(benchmark::State& state) {
  RunCompose(state, 0, 0, 1);
}

// The left seam over the 301 rows of a brush dab, mask on.
void BM_BlendLeftSeamDabRows(benchmark::State& state) {
  if (!SetUpSet()) {
    state.SkipWithError("the work images could not be allocated");
    return;
  }
  Engine.ClearLogicOn = 1;
  for (auto _ : state) {
    BlendLeftSeam(1350, 1650);
    benchmark::ClobberMemory();
  }
}

// The two-fisheye build at S = 3000: a 5700 x 3000 panorama, rectangles 1 and 2 at their
// home positions (Rect2X 1350), the left and the right seam with the squared ramp at the
// seam size .25.
void BM_ComposeTwoFisheyes(benchmark::State& state) {
  Variant.FisheyeCount = 2;
  if (!AllocateWorkImages(kSide, kSide)) {
    Variant.FisheyeCount = 3;
    state.SkipWithError("the work images could not be allocated");
    return;
  }
  for (int k = 0; k < 2; ++k)
    FillScene(Engine.WorkRect[k], 7 * k);
  Engine.SeamSize = 0.25f;
  const int saved_workers = WorkerCount();
  if (state.range(0) > 0) SetWorkerCount(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ComposePanorama();
    benchmark::ClobberMemory();
  }
  SetWorkerCount(saved_workers);
  Variant.FisheyeCount = 3;
  Engine.FisheyeSize = 0;  // the three-fisheye benchmarks set their images up again
}

// Argument: the number of threads, 0 for every core.
BENCHMARK(BM_Compose)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComposeGaussian)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComposeMorph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComposeClearLogic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlendLeftSeamDabRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComposeTwoFisheyes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qvx
