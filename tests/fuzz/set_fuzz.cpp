// libFuzzer harness: a small fisheye set made of fuzzed pictures, through the memory
// check, the circle detection, load and cut, and the stitch, without windows.
//
// Input: one byte of choices, then one to three pictures, each a 2-byte little-endian
// length and that many bytes (the last takes what is left). Choice bits: 0-1 the number
// of pictures (a set of three names repeats them), 2-4 which of them are written as
// ".tif" (the others as ".jpg", which reads JPEG, BMP and GIF alike), 5 portrait mode,
// 6 drum pictures, 7 the two-fisheye build. Pictures whose headers claim more than
// 512 x 512 pixels are skipped: the set stays small, so runs stay fast.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "tests/support/stitch_road.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/dev/shm/qvx_set_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qvx;
  if (size < 1) return 0;
  const uint8_t choices = data[0];
  const int count = 1 + (choices & 3) % 3;
  size_t at = 1;
  std::vector<std::string> files;
  for (int k = 0; k < count; ++k) {
    size_t length = size - at;
    if (k + 1 < count) {
      if (at + 2 > size) return 0;
      length = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
      at += 2;
    }
    const bool tiff = (choices >> (2 + k)) & 1;
    files.push_back(Folder() + "/shot_" + std::to_string(k) + (tiff ? ".tif" : ".jpg"));
    std::ofstream(files.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(length));
    at += length;
    int64_t width = 0, height = 0;
    if (ReadPictureSize(files.back(), width, height) && width * height > 512 * 512) return 0;
  }

  SetWorkerCount(1);
  ResetEngineState();
  ResetDecodedState();
  Variant.FisheyeCount = (choices & 0x80) ? 2 : 3;
  Settings = BuiltInSettings(Folder());
  Settings.FisheyeMode = (choices & 0x20) ? 1 : 2;
  Settings.DrumImages = (choices & 0x40) ? 1 : 0;
  std::vector<std::string> set;
  for (int k = 0; k < Variant.FisheyeCount; ++k)
    set.push_back(files[k % count]);
  if (test::LoadSet(set)) test::StitchLoadedSet();
  return 0;
}
