#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/seam_list.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "tests/support/build_variant.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/recording_host.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stitch_road.h"

namespace qvx {
namespace {

// A set rendered from the pattern, stitched the way the program does after "Open
// Fisheyes" in the automatic mode with auto-lock on, comes back as the pattern.
//
// 800 x 600 shots (S = 600): the detection searches a row's left edge only from column
// 150 and its right edge up to W - 10, and finds an edge about 15 columns outside the
// disc, so a circle of 0.967 H fits those margins only off the middle of so small a frame
// (centred, from about H = 910 on); here it sits 70 pixels right of the middle and 3 below,
// as circles of lenses on adapters do.
TEST(StitchRoad, ThreeShotSetComesBackAsItsPattern) {
  test::RecordingHost host;
  test::ScratchFolder folder;
  Variant.FisheyeCount = 3;
  test::UseBuiltInSettings(folder.Path());
  Settings.RunAutoPosition = 1;
  const test::FisheyeLens lens = test::OffCentreLens(600, Settings.DistanceVert);
  const PixelImage pattern = test::MakeEquirectPattern(1200);
  const std::vector<std::string> files =
      test::WriteFisheyeSet(folder.Path(), "set", pattern, lens, 3, test::ShotFormat::Jpeg, 95);
  ASSERT_EQ(files.size(), 3u);

  ASSERT_TRUE(test::LoadSet(files));
  test::StitchLoadedSet();

  // The centre as a pixel index (the circle's centre lies at index centre - 0.5). The
  // detected edges lie outside the disc, which widens the lens value (measured 0.998 for
  // the true 0.967) and moves the centre by a pixel or two (measured -0.5, +0.5).
  EXPECT_NEAR(Engine.DetectedCircleX, lens.centreX - 0.5, 2);
  EXPECT_NEAR(Engine.DetectedCircleY, lens.centreY - 0.5, 2);
  EXPECT_GE(Engine.DetectedLens, 0.967f);
  EXPECT_LE(Engine.DetectedLens, 0.967f + 0.035f);
  EXPECT_EQ(Engine.PanoramaWidth, 1200);
  EXPECT_EQ(Engine.PanoramaHeight, 600);

  // The band between 60 degrees north and south: rows S/2 - S/3 .. S/2 + S/3 - 1.
  // Measured 24.0 dB: the lens value the detection gives scales each shot by 3 % and the
  // seams blend the overlaps. Files 2 and 3 in each other's places measure 10.7 dB.
  const double psnr = test::BandPsnr(Engine.Panorama, pattern, 100, 499);
  EXPECT_GE(psnr, 23.0);
  Settings = BuiltInSettings("");
}

// A set whose lens squeezes the vertical by 1.06 (the built-in distances assume 1.02),
// with the circle where the user's settings file puts the square and says the lens is.
// Stitched with that file it comes closer to the pattern than with the built-in values
// and auto-lock, which takes the detected (wider) lens and the built-in distances.
TEST(StitchRoad, AUsersSettingsFileReplacesTheBuiltInValues) {
  test::ScratchFolder folder;
  Variant.FisheyeCount = 3;
  // The square on this circle has its left edge at 470 - 300 = 170 and its top edge at
  // 600 - 297 - 300 = 3.
  const test::FisheyeLens lens = test::OffCentreLens(600, 1.06);
  const PixelImage pattern = test::MakeEquirectPattern(1200);
  const std::vector<std::string> files =
      test::WriteFisheyeSet(folder.Path(), "set", pattern, lens, 3, test::ShotFormat::Jpeg, 95);

  SettingsRecord user = BuiltInSettings(folder.Path());
  user.CircleSquareX = 170;
  user.CircleSquareY = 3;
  user.LensDistance = 0.967f;
  user.RunAutoPosition = 0;
  user.DistanceVert = 1.06f;
  user.SeamSizeIndex = 2;
  const std::string userFile = folder.File("mine.ini");
  {
    std::ofstream out(userFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&user), sizeof user);
  }

  auto stitch = [&](const std::string& settingsFile) {
    test::RecordingHost host;
    ResetEngineState();
    test::UseBuiltInSettings(folder.Path());
    Settings.RunAutoPosition = 1;
    if (!settingsFile.empty()) {
      EXPECT_EQ(test::UseSettingsFile(settingsFile), "");
    }
    EXPECT_TRUE(test::LoadSet(files));
    test::StitchLoadedSet();
    return test::BandPsnr(Engine.Panorama, pattern, 100, 499);
  };
  const double builtIn = stitch("");
  const float builtInSeam = Engine.SeamSize;
  const double withFile = stitch(userFile);
  EXPECT_EQ(Engine.CutSquareX, 170);
  EXPECT_EQ(Engine.CutSquareY, 3);
  EXPECT_EQ(Settings.DistanceVert, 1.06f);
  EXPECT_EQ(Engine.SeamSize, 0.45f);
  EXPECT_EQ(builtInSeam, 0.40f) << "without a file nothing changes";
  // Measured 23.8 dB with the built-in values, 26.3 dB with the file.
  EXPECT_GT(withFile, builtIn + 1.5) << "built-in " << builtIn << " dB, with the file " << withFile;

  // A file of another length is refused with its length, and changes nothing.
  std::vector<char> longer(609, 0);
  { std::ofstream(folder.File("long.ini"), std::ios::binary).write(longer.data(), 609); }
  Settings = BuiltInSettings("");
  const std::string refused = test::UseSettingsFile(folder.File("long.ini"));
  EXPECT_NE(refused.find("609 bytes"), std::string::npos) << refused;
  EXPECT_NE(test::UseSettingsFile(folder.File("missing.ini")), "");
  EXPECT_EQ(Settings.CircleSquareX, BuiltInSettings("").CircleSquareX);
  Settings = BuiltInSettings("");
}

// Without a settings file the road starts as the programs do without one: with the
// built-in record, whose seam index 1 is ".25" with two fisheyes and ".40" with three. A
// set stitched so gives the panorama that a file holding that record gives, bit for bit;
// a two-fisheye file that asks for drum pictures starts with them off, as QVX2 does.
TEST(StitchRoad, WithoutAFileTheBuiltInRecordStitchesAsAFileHoldingIt) {
  for (const int fisheyes : {2, 3}) {
    SCOPED_TRACE(std::to_string(fisheyes) + " fisheyes");
    const test::BuildForTest build(fisheyes);
    test::ScratchFolder folder;
    const test::FisheyeLens lens = test::OffCentreLens(600, BuiltInSettings("").DistanceVert);
    const std::vector<std::string> files =
        test::WriteFisheyeSet(folder.Path(), "set", test::MakeEquirectPattern(1200), lens, fisheyes,
                              test::ShotFormat::Tiff);
    ASSERT_EQ(files.size(), static_cast<size_t>(fisheyes));
    SettingsRecord record = BuiltInSettings(folder.Path());
    record.RunAutoPosition = 1;
    record.DrumImages = fisheyes == 2 ? 1 : 0;
    const std::string recordFile = folder.File("record.ini");
    {
      std::ofstream out(recordFile, std::ios::binary);
      out.write(reinterpret_cast<const char*>(&record), sizeof record);
    }

    // Each run starts from a fresh engine, as a program does.
    auto stitch = [&](bool withFile) {
      test::RecordingHost host;
      ResetEngineState();
      test::UseBuiltInSettings(folder.Path());
      Settings.RunAutoPosition = 1;
      if (withFile) {
        EXPECT_EQ(test::UseSettingsFile(recordFile), "");
      }
      EXPECT_EQ(Engine.SeamSize, fisheyes == 2 ? 0.25f : 0.40f);
      EXPECT_EQ(Settings.DrumImages, 0);
      EXPECT_TRUE(test::LoadSet(files));
      test::StitchLoadedSet();
      const PixelImage& pano = Engine.Panorama;
      return std::vector<uint32_t>(pano.FirstPixel(), pano.FirstPixel() + pano.CellCount());
    };
    const std::vector<uint32_t> withoutFile = stitch(false);
    const std::vector<uint32_t> withFile = stitch(true);
    ASSERT_FALSE(withoutFile.empty());
    EXPECT_TRUE(withoutFile == withFile) << "the panoramas differ";
  }
  ResetEngineState();
  Settings = DefaultSettings = BuiltInSettings("");
}

// The seam list of each build, the size each index selects (0 outside the list) and the
// ramp factor the seam blenders take for a size.
TEST(SeamList, FollowsTheBuildsFisheyeCount) {
  const struct {
    int fisheyes;
    int index;
    float size;
  } cases[] = {{3, 0, 0.30f}, {3, 1, 0.40f}, {3, 2, 0.45f}, {3, 3, 0.48f}, {3, -1, 0.0f},
               {3, 4, 0.0f},  {3, 7, 0.0f},  {2, 0, 0.10f}, {2, 1, 0.25f}, {2, 2, 0.30f},
               {2, 3, 0.40f}, {2, 4, 0.45f}, {2, 5, 0.0f},  {2, -1, 0.0f}};
  for (const auto& c : cases) {
    Variant.FisheyeCount = c.fisheyes;
    EXPECT_EQ(SeamSizeOfIndex(c.index), c.size) << c.fisheyes << " fisheyes, index " << c.index;
  }
  Variant.FisheyeCount = 2;
  EXPECT_EQ(SeamListItems(), (std::vector<std::string>{".10", ".25", ".30", ".40", ".45"}));
  EXPECT_EQ(RampFactorOf(0.10f, 7.0f), 1.25f);
  EXPECT_EQ(RampFactorOf(0.25f, 7.0f), 2.0f);
  EXPECT_EQ(RampFactorOf(0.48f, 7.0f), 7.0f) << "not in this build's list";
  Variant.FisheyeCount = 3;
  EXPECT_EQ(SeamListItems(), (std::vector<std::string>{".30", ".40", ".45", ".48"}));
  EXPECT_EQ(RampFactorOf(0.48f, 7.0f), 25.0f);
  EXPECT_EQ(RampFactorOf(0.10f, 7.0f), 7.0f);
  // Every entry's size is the number its text reads as, the SeamSize a pick gives.
  for (int fisheyes : {2, 3}) {
    Variant.FisheyeCount = fisheyes;
    for (const SeamListEntry& entry : SeamList())
      EXPECT_EQ(static_cast<float>(ListItemNumber(entry.text)), entry.seamSize) << entry.text;
  }
  EXPECT_EQ(ListItemNumber(""), 0.0);
  EXPECT_EQ(ListItemNumber("15"), 15.0);
  EXPECT_EQ(ListItemNumber("x"), 0.0);
}

}  // namespace
}  // namespace qvx
