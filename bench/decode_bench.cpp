// Decoding speed: a 4000 x 3000 camera-like JPEG (quality 90, 4:2:0) through
// LoadPictureFromMemory against libjpeg-turbo's own decode loop and its djpeg program,
// and an uncompressed RGB TIFF of the same size through LoadTiffFile.
// The JPEG path should stay within 1.2 x libjpeg-turbo's own time; the ratio is printed
// after the table. Also the check a set gets before it is decoded (headers only: it must
// cost nothing beside a decode) and the refusal of a file that claims a huge picture in a
// few bytes (well under 0.1 s). The same JPEG as a shot file, bare and padded to 2000 MB
// (sparse), through DecodePictureFile: what follows a picture is never read, so the
// padded shot decodes in the time of the bare one.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "engine/set_memory.h"
#include "engine/state.h"
#include "tests/support/libjpeg_encode.h"
#include "tests/support/tiff_writer.h"

extern char** environ;

namespace qvx {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth shading with edges and a little sensor noise, so that the file has the size
// and the entropy of a real shot (a few megabytes at quality 90).
PixelImage CameraLikePicture() {
  PixelImage picture;
  picture.Allocate(kWidth, kHeight, kDecodedSpareRows, 0);
  uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = static_cast<int>(noise >> 28) - 8;
      const double shade = 0.5 + 0.5 * std::sin(x * 0.004) * std::cos(y * 0.003);
      const int edge = ((x / 97) ^ (y / 61)) & 1 ? 40 : 0;
      auto channel = [&](double gain, int offset) {
        const int v = static_cast<int>(shade * gain) + offset + edge + n;
        return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      };
      picture.At(x, y) = channel(200, 10) << 16 | channel(170, 30) << 8 | channel(140, 50);
    }
  }
  return picture;
}

struct Files {
  std::vector<uint8_t> jpeg;
  std::string jpegPath;
  std::string tiffPath;
  std::string bombPath;  // a GIF of 35 bytes that claims 16384 x 16384
  std::string paddedPath;  // the JPEG followed by zeros up to 2000 MB
};
Files* files = nullptr;

void BM_LoadPictureFromMemory_Jpeg(benchmark::State& state) {
  for (auto _ : state) {
    if (!LoadPictureFromMemory(files->jpeg)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(Decoded.DecodedPicture.FirstPixel());
  }
}

// libjpeg-turbo's own loop with its default settings: a fresh RGB buffer, all rows.
void LibjpegDecodeLoop() {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, files->jpeg.data(), files->jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const size_t rowBytes = size_t{3} * cinfo.output_width;
  std::unique_ptr<uint8_t[]> rgb(new uint8_t[rowBytes * cinfo.output_height]);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rgb.get() + rowBytes * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  benchmark::DoNotOptimize(rgb.get());
}

void BM_LibjpegDecodeLoop_Jpeg(benchmark::State& state) {
  for (auto _ : state)
    LibjpegDecodeLoop();
}

// The djpeg program writing a BMP to /dev/null, process start included. Returns false
// when djpeg is missing or fails.
bool RunDjpeg() {
  const char* djpeg = "/usr/bin/djpeg";
  std::string out = "/dev/null";
  char* argv[] = {const_cast<char*>(djpeg),      const_cast<char*>("-bmp"),
                  const_cast<char*>("-outfile"), out.data(),
                  files->jpegPath.data(),        nullptr};
  pid_t pid;
  int status = 0;
  return access(djpeg, X_OK) == 0 &&
         posix_spawn(&pid, djpeg, nullptr, nullptr, argv, environ) == 0 &&
         waitpid(pid, &status, 0) == pid && status == 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_Djpeg_Jpeg(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!RunDjpeg()) {
      state.SkipWithError("djpeg missing or failed (package libjpeg-turbo-progs)");
      return;
    }
    state.SetIterationTime(Seconds(start));
  }
}

void BM_LoadTiffFile(benchmark::State& state) {
  for (auto _ : state) {
    if (LoadTiffFile(files->tiffPath) != 1) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(Decoded.DecodedPicture.FirstPixel());
  }
}

void DecodeShotFile(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    if (!DecodePictureFile(path)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(Decoded.DecodedPicture.FirstPixel());
  }
}

void BM_DecodePictureFile_Jpeg(benchmark::State& state) {
  DecodeShotFile(state, files->jpegPath);
}

void BM_DecodePictureFile_JpegPaddedTo2000MB(benchmark::State& state) {
  DecodeShotFile(state, files->paddedPath);
}

void UseSet(const std::string& first) {
  Engine.SetFileNames[0] = first;
  Engine.SetFileNames[1] = Engine.SetFileNames[2] = files->jpegPath;
}

void BM_SetFitsInMemory_ThreeJpegs(benchmark::State& state) {
  UseSet(files->jpegPath);
  for (auto _ : state) {
    if (!SetFitsInMemory()) state.SkipWithError("a 12-megapixel set was refused");
  }
}

void BM_SetFitsInMemory_RefusesABomb(benchmark::State& state) {
  UseSet(files->bombPath);
  for (auto _ : state) {
    if (SetFitsInMemory()) state.SkipWithError("the bomb was taken");
  }
}

BENCHMARK(BM_SetFitsInMemory_ThreeJpegs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetFitsInMemory_RefusesABomb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPictureFromMemory_Jpeg)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LibjpegDecodeLoop_Jpeg)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Djpeg_Jpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_LoadTiffFile)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DecodePictureFile_Jpeg)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DecodePictureFile_JpegPaddedTo2000MB)->Unit(benchmark::kMillisecond)->MinTime(2);

// The three JPEG decodes timed in turn, round after round, so that load from other work
// on the machine falls on all three alike; the fastest time of each is compared.
void CompareWithLibjpeg(int rounds) {
  double ours = 1e9, loop = 1e9, djpeg = 1e9;
  bool djpegRan = true;
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    LoadPictureFromMemory(files->jpeg);
    ours = std::min(ours, Seconds(start));
    start = std::chrono::steady_clock::now();
    LibjpegDecodeLoop();
    loop = std::min(loop, Seconds(start));
    start = std::chrono::steady_clock::now();
    djpegRan = RunDjpeg() && djpegRan;
    djpeg = std::min(djpeg, Seconds(start));
  }
  std::printf(
      "JPEG decode, fastest of %d rounds: LoadPictureFromMemory %.1f ms, libjpeg-turbo's "
      "own loop %.1f ms: ratio %.3f\n",
      rounds, 1e3 * ours, 1e3 * loop, ours / loop);
  if (djpegRan) {
    std::printf("djpeg -bmp (process, file read and BMP written included) %.1f ms: ratio %.3f\n",
                1e3 * djpeg, ours / djpeg);
  }
}

}  // namespace
}  // namespace qvx

int main(int argc, char** argv) {
  using namespace qvx;
  benchmark::Initialize(&argc, argv);

  PixelImage picture = CameraLikePicture();
  Files made;
  made.jpeg = test::EncodeWithLibjpeg(picture.View(), {90, true, false});
  const auto folder = std::filesystem::temp_directory_path();
  made.jpegPath = (folder / ("qvx_decode_bench_" + std::to_string(getpid()) + ".jpg")).string();
  made.tiffPath = (folder / ("qvx_decode_bench_" + std::to_string(getpid()) + ".tif")).string();
  if (!test::WriteFileBytes(made.jpegPath, made.jpeg) ||
      !test::WriteRgbTiff(made.tiffPath, picture.View())) {
    std::fprintf(stderr, "cannot write the benchmark files to %s\n", folder.c_str());
    return 1;
  }
  made.bombPath = (folder / ("qvx_decode_bench_" + std::to_string(getpid()) + ".gif")).string();
  const std::vector<uint8_t> bomb = {'G', 'I', 'F', '8', '9', 'a', 0,   0x40, 0,    0x40, 0x80, 0,
                                     0,   0,   0,   0,   255, 255, 255, ',',  0,    0,    0,    0,
                                     1,   0,   1,   0,   0,   2,   2,   0x44, 0x01, 0,    ';'};
  if (!test::WriteFileBytes(made.bombPath, bomb)) return 1;
  made.paddedPath =
      (folder / ("qvx_decode_bench_" + std::to_string(getpid()) + "_padded.jpg")).string();
  std::error_code error;
  if (!test::WriteFileBytes(made.paddedPath, made.jpeg)) return 1;
  std::filesystem::resize_file(made.paddedPath, int64_t{2000} << 20, error);
  if (error) {
    std::fprintf(stderr, "cannot pad %s: %s\n", made.paddedPath.c_str(), error.message().c_str());
    return 1;
  }
  picture.Release();
  files = &made;
  std::printf("JPEG %d x %d, quality 90, 4:2:0: %zu bytes\n", kWidth, kHeight, made.jpeg.size());

  benchmark::RunSpecifiedBenchmarks();
  CompareWithLibjpeg(15);
  std::filesystem::remove(made.jpegPath);
  std::filesystem::remove(made.tiffPath);
  std::filesystem::remove(made.bombPath);
  std::filesystem::remove(made.paddedPath);
  benchmark::Shutdown();
  return 0;
}
