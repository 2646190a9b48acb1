// The logo band and the Options dialog: the converter's 3138 x 322 band scaled to a
// 12000-wide panorama (the band alone, and the whole "Select Image" with the recompose of
// a 12000 x 6000 panorama and the stamp), and the Options dialog opened until it shows.
// The dialog case needs a display (run under xvfb-run); without one it is skipped.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "base/parallel.h"
#include "base/pixel_image.h"
#include "engine/host.h"
#include "engine/remap.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "shell/logo_strip.h"
#include "shell/options_dialog.h"
#include "shell/shell_state.h"

namespace qvx {
namespace {

constexpr int kBandWidth = 3138, kBandHeight = 322;
constexpr int kPanoramaWidth = 12000;

// Argument 1: one core (the reference, and a figure that a busy machine does not skew);
// 0: every core.
void UseWorkers(const benchmark::State& state) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  SetWorkerCount(state.range(0) == 0 ? cores : static_cast<int>(state.range(0)));
}

// The converter's band: a picture of its size with rows bottom-up and two zero rows.
void ChooseBand() {
  Logo.LogoWidth = kBandWidth;
  Logo.LogoHeight = kBandHeight;
  std::vector<uint32_t> cells(static_cast<size_t>(kBandWidth) * (kBandHeight + 2), 0);
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x)
      cells[static_cast<size_t>(y) * kBandWidth + x] =
          static_cast<uint32_t>((x * 5 & 0xFF) << 16 | (y * 3 & 0xFF) << 8 | ((x + y) & 0xFF));
  Logo.LogoPicture.resize(cells.size() * 4);
  std::memcpy(Logo.LogoPicture.data(), cells.data(), Logo.LogoPicture.size());
  Logo.BandPicture = Logo.LogoPicture;
  Logo.BandPicture.resize(Logo.BandPicture.size() + 16, 0);
  Logo.BandWidth = kBandWidth;
  Logo.BandHeight = kBandHeight;
  Logo.LogoSelected = 1;
}

void BM_BuildLogoStrip12000(benchmark::State& state) {
  UseWorkers(state);
  Engine.PanoramaWidth = kPanoramaWidth;
  Engine.PanoramaHeight = kPanoramaWidth / 2;
  ChooseBand();
  for (auto _ : state) {
    BuildLogoStrip();
    benchmark::DoNotOptimize(Logo.LogoStrip.data());
  }
  state.counters["strip_rows"] =
      static_cast<double>(Logo.LogoStrip.size()) / (4.0 * kPanoramaWidth);
}
BENCHMARK(BM_BuildLogoStrip12000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The resampler's share of the band: one uniform-scale run of the band's geometry into
// rows of their own, its buffers reused.
void BM_BandResampleOnly12000(benchmark::State& state) {
  UseWorkers(state);
  const float s = static_cast<float>(static_cast<long double>(kBandWidth) / kPanoramaWidth);
  const int rows = 1230;  // the nearest integer to 322 / s - 1
  std::vector<uint32_t> dst(static_cast<size_t>(kPanoramaWidth + 4) * rows);
  std::vector<uint32_t> src(static_cast<size_t>(kBandWidth) * (kBandHeight + 3), 0x123456);
  RemapJobRecord job;
  job.DstWidth = kPanoramaWidth + 4;
  job.DstHeight = rows;
  job.DstStride = 4 * job.DstWidth;
  job.DstPixels = dst.data();
  job.SrcWidth = kBandWidth + 4;
  job.SrcHeight = kBandHeight;
  job.SrcStride = 4 * kBandWidth;
  job.SrcPixels = src.data();
  job.Scale = s;
  Engine.ProjectionMode = kProjectUniformScale;
  for (auto _ : state)
    RemapImage(job);
  Engine.ProjectionMode = 0;
}
BENCHMARK(BM_BandResampleOnly12000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyLogo12000(benchmark::State& state) {
  UseWorkers(state);
  if (Engine.FisheyeSize != kPanoramaWidth / 2 &&
      !AllocateWorkImages(kPanoramaWidth / 2, kPanoramaWidth / 2)) {
    state.SkipWithError("the work images could not be allocated");
    return;
  }
  ChooseBand();
  for (auto _ : state)
    ApplyLogo();
}
BENCHMARK(BM_ApplyLogo12000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the command to the dialog on the screen: built, filled and shown, its first
// messages pumped; then it is closed.
void BM_OpenOptionsDialog(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!ui::InitUi()) {
    state.SkipWithError("no display");
    return;
  }
  Settings = DefaultSettings = BuiltInSettings("/tmp");
  Settings.SoundOff = 1;
  for (auto _ : state) {
    ui::automation::RunLater(
        [] { ui::EndDialog(ui::automation::FindWindowByCaption("Options"), ui::IDCANCEL); });
    ShowOptionsDialog();
  }
}
BENCHMARK(BM_OpenOptionsDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qvx
