// libFuzzer harness: any bytes as a settings file, through both readers (the start-up
// read from the program's folder and a user's file chosen from the menu), then every
// reader of the record without windows: the fisheye folder taken from it, a small set
// loaded and stitched with its values, and the panorama written with its quality.
//
// The set is three 160 x 120 shots rendered once. Sound plays on SDL's dummy driver.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "codecs/decoded_picture.h"
#include "engine/panorama_save.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "shell/settings_file.h"
#include "shell/shell_state.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/stitch_road.h"

namespace {

struct Fixture {
  std::string folder;
  std::vector<std::string> set;
};

const Fixture& TheFixture() {
  static const Fixture fixture = [] {
    Fixture f;
    char pattern[] = "/dev/shm/qvx_settings_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    f.folder = made;
    const qvx::PixelImage equirect = qvx::test::MakeEquirectPattern(320);
    f.set = qvx::test::WriteFisheyeSet(f.folder, "shot", equirect, qvx::test::CentredLens(120), 3,
                                       qvx::test::ShotFormat::Jpeg, 90);
    return f;
  }();
  return fixture;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qvx;
  const Fixture& fixture = TheFixture();
  SetWorkerCount(1);
  ResetEngineState();
  ResetDecodedState();
  ResetShellState();
  Variant.FisheyeCount = size > 0 && (data[0] & 1) ? 2 : 3;
  DefaultSettings = BuiltInSettings(fixture.folder);
  Shell.ProgramFolder = fixture.folder;
  Shell.StartFolder = fixture.folder;

  WriteBytes(fixture.folder + "/" + SettingsFileName(), data, size);
  ReadStartupSettingsFile();
  const std::string user = fixture.folder + "/user.ini";
  WriteBytes(user, data, size);
  ReadSettingsFile(user);
  TakeFisheyeFolderFromSettings();

  std::vector<std::string> set(fixture.set.begin(), fixture.set.begin() + Variant.FisheyeCount);
  if (test::LoadSet(set)) {
    test::StitchLoadedSet();
    SavePanoramaJpeg(fixture.folder + "/pano.jpg");
  }
  return 0;
}
