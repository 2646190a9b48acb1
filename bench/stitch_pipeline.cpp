// stitch_pipeline: a fisheye set from its files to a written panorama, without windows,
// timing every stage.
//
//   stitch_pipeline --fisheyes 3|2 --out PANO.jpg|PANO.bmp [--settings QVX.INI] SHOT...
//
// Runs what the stitcher does after "Open Fisheyes": the circle detected from all shots,
// each shot decoded, cut, lens-scaled into its slot, then the preview, the full
// projection, compose and seams; the panorama (with two fisheyes its 2:1 save frame) is
// written as JPEG or BMP by the extension of --out. Prints one "name: value" a line; a
// stage's line adds the processor time of all its threads and the part of it spent in the
// kernel (mostly handing out fresh pages).
//
// Without --settings the built-in settings are used as the program starts with them (the
// seam size of their seam index: ".40" with three fisheyes, ".25" with two), with auto-lock
// on (the square centred on the detected circle) in the automatic mode. With it, a user's
// 608-byte settings file decides, as QVX.INI does at start: the cut square, the lens, the
// distances, auto-lock, the seam size and the automatic mode. A file of another length is
// refused.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/host.h"
#include "engine/panorama_save.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "tests/support/stitch_road.h"

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of the process so far, in seconds: all threads, and the kernel's part.
struct ProcessorTime {
  double all = 0.0, kernel = 0.0;
};
ProcessorTime ProcessorTimeNow() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  const double kernel = seconds(usage.ru_stime);
  return {seconds(usage.ru_utime) + kernel, kernel};
}

// Splits the loading of a slot at the host calls it makes: the positioning dialog (after
// detection, decoding and set-up) and the " Loading" status (after the cut).
class TimingHost : public qvx::Host {
 public:
  explicit TimingHost(Clock::time_point start) : last_(start), last_cpu_(ProcessorTimeNow()) {}

  void Stage(const std::string& name) {
    const Clock::time_point now = Clock::now();
    const ProcessorTime cpu = ProcessorTimeNow();
    std::printf("%s: %.3f s (processor %.3f s, kernel %.3f s)\n", name.c_str(),
                std::chrono::duration<double>(now - last_).count(), cpu.all - last_cpu_.all,
                cpu.kernel - last_cpu_.kernel);
    last_ = now;
    last_cpu_ = cpu;
  }
  int RunCirclePositioningDialog() override {
    Stage("detect, decode 1, set up");
    return Host::RunCirclePositioningDialog();
  }
  void SetStatusField(const std::string& text, uint32_t, uint32_t) override {
    if (text != " Loading") return;
    ++slot_;
    Stage((slot_ == 1 ? "cut " : "decode and cut ") + std::to_string(slot_));
  }
  void ShowMessage(const std::string& title, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  }

 private:
  Clock::time_point last_;
  ProcessorTime last_cpu_;
  int slot_ = 0;
};

int Usage() {
  std::fprintf(stderr,
               "usage: stitch_pipeline --fisheyes 3|2 --out PANO.jpg|PANO.bmp "
               "[--settings QVX.INI] SHOT...\n");
  return 2;
}

std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

int main(int argc, char** argv) {
  int fisheyes = 0;
  std::string out, settings;
  std::vector<std::string> shots;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fisheyes") == 0 && i + 1 < argc) {
      fisheyes = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--settings") == 0 && i + 1 < argc) {
      settings = argv[++i];
    } else {
      shots.push_back(argv[i]);
    }
  }
  const std::string ext = LowerExtension(out);
  if ((fisheyes != 2 && fisheyes != 3) || static_cast<int>(shots.size()) != fisheyes ||
      (ext != ".jpg" && ext != ".bmp")) {
    return Usage();
  }

  qvx::Variant.FisheyeCount = fisheyes;
  qvx::test::UseBuiltInSettings(std::filesystem::current_path().string());
  qvx::Settings.RunAutoPosition = 1;
  if (!settings.empty()) {
    const std::string refused = qvx::test::UseSettingsFile(settings);
    if (!refused.empty()) {
      std::fprintf(stderr, "stitch_pipeline: %s\n", refused.c_str());
      return 2;
    }
  }

  const Clock::time_point start = Clock::now();
  TimingHost host(start);
  qvx::SetHost(&host);
  auto stage = [&](const std::string& name) {
    host.Stage(name.rfind("load ", 0) == 0 ? "lens scale " + name.substr(5) : name);
  };
  if (!qvx::test::LoadSet(shots, stage)) return 1;
  qvx::test::StitchLoadedSet(stage);
  const int written = ext == ".jpg" ? qvx::SavePanoramaJpeg(out) : qvx::SavePanoramaBmp(out);
  if (written != 1) return 1;
  host.Stage("write");
  qvx::SetHost(nullptr);

  std::printf("total: %.3f s\n", std::chrono::duration<double>(Clock::now() - start).count());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %ld MB\n", usage.ru_maxrss / 1024);
  std::printf("fisheye size: %d\n", qvx::Engine.FisheyeSize);
  std::printf("panorama: %d x %d\n", qvx::Engine.PanoramaWidth, qvx::Engine.PanoramaHeight);
  // The two-fisheye build writes its 2:1 save frame, the three-fisheye build the panorama.
  std::printf(
      "saved: %d x %d\n", qvx::Engine.PanoramaWidth,
      fisheyes == 2 ? qvx::SaveFrameHeight(qvx::Engine.PanoramaWidth) : qvx::Engine.PanoramaHeight);
  std::printf("circle x: %d\n", qvx::Engine.DetectedCircleX);
  std::printf("circle y: %d\n", qvx::Engine.DetectedCircleY);
  std::printf("lens: %.3f\n", qvx::Engine.DetectedLens);
  std::printf("cut square x: %d\n", qvx::Engine.CutSquareX);
  std::printf("cut square y: %d\n", qvx::Engine.CutSquareY);
  return 0;
}
