// The logo converter: a 500 x 500 logo to the written 3138 x 322 band file (the polar
// unwrap, the mirror, the stretch, the crop and the JPEG write at quality 80), and the
// unwrap pass alone. Target: the whole conversion under 100 ms on 8 cores.
//
//   build/bench/converter_bench [--benchmark_repetitions=5]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "converter/converter_state.h"
#include "converter/logo_band.h"
#include "tests/support/scratch_folder.h"

namespace {

// A round logo with rings and spokes, so that the encoder has detail to code.
void LoadLogo() {
  qvx::ResetConverterState();
  qvx::ResetBandState();
  if (!qvx::CreateSourceBuffer()) std::abort();
  for (int r = 0; r < 500; ++r) {
    for (int c = 0; c < 500; ++c) {
      const double dx = c - 249.5, dy = r - 249.5;
      const double radius = std::sqrt(dx * dx + dy * dy), angle = std::atan2(dy, dx);
      const auto ring = static_cast<uint32_t>(128 + 100 * std::sin(radius * 0.2));
      const auto spoke = static_cast<uint32_t>(128 + 100 * std::sin(angle * 12));
      qvx::Converter.LogoSourceBuffer.At(c, r) =
          ring << 16 | spoke << 8 | (radius < 250 ? 200 : 20);
    }
  }
  qvx::Converter.SourceWidth = qvx::Converter.SourceHeight = 500;
}

void ConvertToBandFile(benchmark::State& state) {
  LoadLogo();
  qvx::test::ScratchFolder folder;
  const std::string path = folder.File("band.jpg");
  for (auto _ : state) {
    if (!qvx::ConvertSourceToBandFile(path).Ok()) state.SkipWithError("the band was not written");
  }
}
BENCHMARK(ConvertToBandFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void UnwrapPass(benchmark::State& state) {
  LoadLogo();
  const qvx::BandSizes z = qvx::BandSizesFor(500);
  qvx::Band.Sizes = z;
  if (!qvx::Band.UnwrapBand.Allocate(z.N + 1, z.R + 1, 0, 0)) std::abort();
  qvx::RemapJobRecord job{z.N + 1,
                          z.R,
                          qvx::Band.UnwrapBand.StrideBytes(),
                          qvx::Band.UnwrapBand.FirstPixel(),
                          500,
                          500,
                          qvx::Converter.LogoSourceBuffer.StrideBytes(),
                          qvx::Converter.LogoSourceBuffer.FirstPixel(),
                          1.0f};
  qvx::Band.BandProjectionMode = qvx::kBandUnwrapDisc;
  for (auto _ : state)
    qvx::ResampleByMode(job);
  qvx::Band.BandProjectionMode = 0;
}
BENCHMARK(UnwrapPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
