// The JPEG encoder on a 6000 x 3000 panorama at quality 95, beside libjpeg-turbo encoding the
// same pixels with the same settings (optimised Huffman tables, no subsampling, float DCT,
// quality 95, single-threaded). Prints the time ratio at the end. The encoder's two costly
// stages are timed on their own as well: TransformComponents (colour conversion, DCT,
// quantisation, symbol counts) and BuildJpegStream (tables, coding, the scan).
//
//   build/bench/jpeg_bench [--benchmark_repetitions=5]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "base/parallel.h"
#include "codecs/jpeg_encoder.h"
#include "codecs/jpeg_internal.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 3000;
constexpr int kQuality = 95;

// Bottom-up 0x00RRGGBB cells with what a stitched panorama has: smooth sky and ground,
// sharp edges, and sensor noise of a few levels.
std::vector<uint32_t> MakePanorama() {
  std::vector<uint32_t> cells(static_cast<size_t>(kWidth) * kHeight);
  uint32_t s = 2463534242u;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      const double sky = y > kHeight / 2 ? 1.0 : 0.0;
      const double wave = std::sin(x * 0.004 + std::sin(y * 0.01)) * 40;
      const bool building = ((x / 97) % 3 == 0) && y > kHeight / 2 - 300 && y < kHeight / 2 + 200;
      const double texture = std::sin(x * 0.9) * std::cos(y * 0.7) * (building ? 30 : 6);
      const int noise = static_cast<int>(s % 9) - 4;
      const auto clamp = [](double v) {
        return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      };
      const double r = (sky ? 110 : 90) + wave + texture + noise + (building ? 60 : 0);
      const double g = (sky ? 150 : 120) + wave * 0.8 + texture + noise;
      const double b = (sky ? 220 : 70) - wave * 0.5 + texture + noise;
      cells[static_cast<size_t>(y) * kWidth + x] = clamp(r) << 16 | clamp(g) << 8 | clamp(b);
    }
  }
  return cells;
}

// Made once in main, before the benchmarks run.
std::vector<uint32_t> panorama;

void EncodeOurs(benchmark::State& state, int workers) {
  const std::vector<uint32_t>& cells = panorama;
  const int previous = qvx::WorkerCount();
  if (workers > 0) qvx::SetWorkerCount(workers);
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> stream;
    if (!qvx::EncodeJpeg(cells.data(), kWidth, kHeight, 32, kQuality, stream).Ok()) {
      state.SkipWithError("encode failed");
      break;
    }
    bytes = stream.size();
    benchmark::DoNotOptimize(stream.data());
  }
  qvx::SetWorkerCount(previous);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["cores"] = workers > 0 ? workers : qvx::WorkerCount();
}

void BM_Qvx_AllCores(benchmark::State& state) {
  EncodeOurs(state, 0);
}
void BM_Qvx_OneCore(benchmark::State& state) {
  EncodeOurs(state, 1);
}

// One encoder past InitJpegEncoder, for the stage benchmarks.
qvx::JpegEncoder StartedEncoder() {
  qvx::JpegEncoder enc;
  enc.JpegWidth = kWidth;
  enc.JpegHeight = kHeight;
  qvx::InitJpegEncoder(enc, kQuality);
  return enc;
}

void TransformStage(benchmark::State& state, int workers) {
  const int previous = qvx::WorkerCount();
  if (workers > 0) qvx::SetWorkerCount(workers);
  for (auto _ : state) {
    qvx::JpegEncoder enc = StartedEncoder();
    if (!qvx::TransformComponents(enc, reinterpret_cast<const uint8_t*>(panorama.data()), 32)) {
      state.SkipWithError("out of memory");
      break;
    }
    benchmark::DoNotOptimize(enc.Coefficients[0].get());
  }
  qvx::SetWorkerCount(previous);
  state.counters["cores"] = workers > 0 ? workers : qvx::WorkerCount();
}

void BM_Qvx_Transform_AllCores(benchmark::State& state) {
  TransformStage(state, 0);
}
void BM_Qvx_Transform_OneCore(benchmark::State& state) {
  TransformStage(state, 1);
}

// BuildJpegStream on all cores; the transform before it is not timed.
void BM_Qvx_BuildStream_AllCores(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    qvx::JpegEncoder enc = StartedEncoder();
    const bool transformed =
        qvx::TransformComponents(enc, reinterpret_cast<const uint8_t*>(panorama.data()), 32);
    state.ResumeTiming();
    if (!transformed || !qvx::BuildJpegStream(enc)) {
      state.SkipWithError("out of memory");
      break;
    }
    benchmark::DoNotOptimize(enc.JpegStream.data());
  }
}

void BM_LibjpegTurbo(benchmark::State& state) {
  const std::vector<uint32_t>& cells = panorama;
  size_t bytes = 0;
  for (auto _ : state) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;  // the cells' memory layout
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    cinfo.optimize_coding = TRUE;
    cinfo.dct_method = JDCT_FLOAT;
    for (int c = 0; c < 3; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      // Top row first: the cells are bottom-up.
      const uint32_t* row =
          cells.data() + static_cast<size_t>(kHeight - 1 - cinfo.next_scanline) * kWidth;
      JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(row))};
      jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    bytes = size;
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_Qvx_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Qvx_OneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Qvx_Transform_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Qvx_Transform_OneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Qvx_BuildStream_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LibjpegTurbo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps the real time of every run, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto turbo = times_.find("BM_LibjpegTurbo");
    if (turbo == times_.end()) return;
    for (const char* ours : {"BM_Qvx_AllCores", "BM_Qvx_OneCore"}) {
      const auto t = times_.find(ours);
      if (t != times_.end()) {
        std::printf("%s / libjpeg-turbo: %.2f (below 1: ours is faster)\n", ours,
                    t->second / turbo->second);
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  panorama = MakePanorama();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
