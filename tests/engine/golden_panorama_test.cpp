#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/settings_record.h"
#include "engine/state.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/recording_host.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stitch_road.h"

namespace qvx {
namespace {

// FNV-1a over the bytes of the panorama's picture rows.
uint64_t PanoramaHash() {
  uint64_t hash = 0xcbf29ce484222325ull;
  const auto* bytes = reinterpret_cast<const uint8_t*>(Engine.Panorama.FirstPixel());
  const size_t count = size_t{4} * Engine.PanoramaWidth * Engine.PanoramaHeight;
  for (size_t i = 0; i < count; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// A rendered three-shot set (TIFF, so no lossy codec is involved) stitched the way the
// program does in the automatic mode, with auto-lock on. The three-fisheye build's
// arithmetic is fixed to the bit: any change of its panorama shows here. A deliberate
// change of that arithmetic records the new hash.
TEST(GoldenPanorama, ThreeShotDemoSetStitchesToItsRecordedHash) {
  test::RecordingHost host;
  test::ScratchFolder folder;
  Variant.FisheyeCount = 3;
  test::UseBuiltInSettings(folder.Path());
  Settings.RunAutoPosition = 1;
  const test::FisheyeLens lens = test::OffCentreLens(600, Settings.DistanceVert);
  const PixelImage pattern = test::MakeEquirectPattern(1200);
  const std::vector<std::string> files =
      test::WriteFisheyeSet(folder.Path(), "golden", pattern, lens, 3, test::ShotFormat::Tiff);
  ASSERT_EQ(files.size(), 3u);

  ASSERT_TRUE(test::LoadSet(files));
  test::StitchLoadedSet();

  ASSERT_EQ(Engine.PanoramaWidth, 1200);
  ASSERT_EQ(Engine.PanoramaHeight, 600);
  EXPECT_EQ(PanoramaHash(), 0x6bfe9bec33fbcc9dull) << std::hex << PanoramaHash();
  Settings = BuiltInSettings("");
}

}  // namespace
}  // namespace qvx
