#include "engine/fisheye_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "base/huge_pages.h"
#include "base/parallel.h"
#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "engine/circle_detection.h"
#include "engine/circle_positioning.h"
#include "engine/set_files.h"
#include "engine/set_memory.h"
#include "engine/settings_record.h"
#include "engine/slot_loader.h"
#include "engine/state.h"
#include "platform/memory.h"
#include "tests/support/bmp_gif_writer.h"
#include "tests/support/libjpeg_encode.h"
#include "tests/support/pixel_cells.h"
#include "tests/support/recording_host.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tiff_writer.h"

namespace qvx {
namespace {

// Pixel (x, y) of a coordinate picture holds x + 1000 y (y from the bottom row).
uint32_t Coord(int x, int y) {
  return static_cast<uint32_t>(x + 1000 * y);
}

// Pictures written as TIFF files into a fresh folder, and clean settings and decoded
// picture for every test (each test's recording host resets the engine).
class FisheyeLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings = BuiltInSettings(folder_.Path());
    ResetDecodedState();
    Variant.FisheyeCount = 3;
  }
  void TearDown() override {
    Settings = BuiltInSettings("");
    ResetDecodedState();
    Variant.FisheyeCount = 3;
  }

  // A w x h picture whose pixel (x, y) is `fill(x, y)`, written as `name`.
  template <typename Fill>
  std::string Picture(const std::string& name, int w, int h, Fill fill) {
    PixelImage image;
    image.Allocate(w, h, 0, 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        image.At(x, y) = fill(x, y);
      }
    }
    const std::string path = folder_.File(name);
    EXPECT_TRUE(test::WriteRgbTiff(path, image.View()));
    return path;
  }
  std::string CoordPicture(const std::string& name, int w, int h) {
    return Picture(name, w, h, Coord);
  }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.File(name);
    test::WriteFileBytes(path,
                         std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return path;
  }
  void UseSet(const std::vector<std::string>& files) {
    for (int k = 0; k < 3; ++k) {
      Engine.SetFileNames[k] = k < static_cast<int>(files.size()) ? files[k] : "";
    }
  }

  test::ScratchFolder folder_;
};

uint32_t Cut(int c, int r) {
  return Engine.CutSquare.At(c, r);
}

// What the cut of a w x h landscape coordinate picture holds at (c, r).
uint32_t ExpectedLandscapeCut(int c, int r, int w, int h) {
  const int sx = Engine.CutSquareX + c, sy = r - Engine.CutSquareY;
  return sx >= 1 && sx <= w - 1 && sy >= 1 && sy <= h - 1 ? Coord(sx, sy) : 0;
}

TEST_F(FisheyeLoadTest, LandscapeCutTakesThePictureAtTheSquareAndBlackElsewhere) {
  const std::string shot = CoordPicture("shot_0001.tif", 400, 300);
  struct Case {
    int x, y;
  };
  // Inside, the square touching the right edge (W - S), partly and wholly outside.
  for (const Case& square : {Case{57, 6}, Case{100, 0}, Case{-5, -3}, Case{420, 10}}) {
    test::RecordingHost host;
    UseSet({shot, shot, shot});
    Settings.CircleSquareX = square.x;
    Settings.CircleSquareY = square.y;
    ASSERT_EQ(LoadAndPositionFisheye("  " + shot + " "), kLoadCut);
    ASSERT_EQ(Engine.FisheyeSize, 300);
    ASSERT_EQ(Engine.CutSquareX, square.x);
    int mismatches = 0;
    for (int r = 1; r <= 300; ++r) {
      for (int c = 1; c <= 300; ++c) {
        mismatches += Cut(c, r) != ExpectedLandscapeCut(c, r, 400, 300);
      }
    }
    EXPECT_EQ(mismatches, 0) << square.x << ", " << square.y;
    EXPECT_EQ(Engine.CirclePositioned, 1);
    EXPECT_EQ(Decoded.DecodedWidth, 300);
    EXPECT_EQ(Decoded.DecodedHeight, 300);
    EXPECT_EQ(host.Count("main text 505  Size of fisheye:400 x 300 pixel"), 1);
    EXPECT_EQ(host.Count("positioning dialog"), 1);
    EXPECT_FALSE(host.HasPrefix("log "));
  }
}

TEST_F(FisheyeLoadTest, SavedSquareOfTheBuiltInSettings) {
  // The bottom six rows of the square are black, its top row is the picture's row 1194.
  const std::string shot = CoordPicture("shot_0001.tif", 1600, 1200);
  test::RecordingHost host;
  UseSet({shot, shot, shot});
  ASSERT_EQ(LoadAndPositionFisheye(shot), kLoadCut);
  EXPECT_EQ(Cut(1, 1), 0u);
  EXPECT_EQ(Cut(600, 6), 0u);
  EXPECT_EQ(Cut(1, 7), Coord(208, 1));
  EXPECT_EQ(Cut(1200, 1200), Coord(1407, 1194));
  EXPECT_EQ(Cut(100, 700), Coord(307, 694));
}

TEST_F(FisheyeLoadTest, PortraitPicturesAreTurnedAQuarterCounterClockwise) {
  Settings.FisheyeMode = 1;
  Settings.CircleSquareX = 10;
  Settings.CircleSquareY = 20;
  const std::string shot = CoordPicture("shot_0001.tif", 400, 300);
  test::RecordingHost host;
  UseSet({shot, shot, shot});
  int shownMismatches = -1;
  host.positioning_dialog = [&] {
    // The dialog shows the turned picture: 300 x 400, (c, r) landing at (299 - r, c).
    EXPECT_EQ(Engine.PictureBitmapInfo.Width, 300);
    EXPECT_EQ(Engine.PictureBitmapInfo.Height, 400);
    shownMismatches = 0;
    for (int r = 0; r < 300; ++r) {
      for (int c = 0; c < 400; ++c) {
        shownMismatches += Engine.PositioningPixels[c * 300 + (299 - r)] != Coord(c, r);
      }
    }
    BeginCirclePositioning();
    PaintCirclePane();
    return AcceptCirclePositioning();
  };
  ASSERT_EQ(LoadFisheyeSlot(shot, 1), 0);
  EXPECT_EQ(shownMismatches, 0);
  EXPECT_EQ(Engine.FisheyeSize, 300);
  // Turned column sx = 10 + c, turned row sy = 400 - 300 + r - 20: picture (sy, 299 - sx).
  int mismatches = 0;
  for (int r = 1; r <= 300; ++r) {
    for (int c = 1; c <= 300; ++c) {
      const int sx = 10 + c, sy = 80 + r;
      const uint32_t want = sx <= 299 && sy <= 399 ? Coord(sy, 299 - sx) : 0;
      mismatches += Cut(c, r) != want;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(Decoded.DecodedWidth, 300);
  EXPECT_EQ(Decoded.DecodedHeight, 300);
  EXPECT_EQ(Decoded.DecodedPicture.Width(), 400) << "the decoded picture is never turned";
}

std::vector<std::string> LogLines(const test::RecordingHost& host) {
  std::vector<std::string> lines;
  for (const std::string& call : host.calls) {
    if (call.rfind("log ", 0) == 0) lines.push_back(call.substr(4));
  }
  return lines;
}

TEST_F(FisheyeLoadTest, TraceOfALandscapeAndAPortraitSet) {
  const std::vector<std::string> set = {CoordPicture("a_0001.tif", 400, 300),
                                        CoordPicture("a_0002.tif", 400, 300),
                                        CoordPicture("a_0003.tif", 400, 300)};
  for (int mode : {2, 1}) {
    test::RecordingHost host;
    UseSet(set);
    Settings.FisheyeMode = mode;
    for (int slot = 1; slot <= 3; ++slot) {
      ASSERT_EQ(LoadFisheyeSlot(set[slot - 1], slot), 0);
    }
    std::vector<std::string> want;
    for (int slot = 1; slot <= 3; ++slot) {
      want.push_back("eye1 " + std::to_string(slot));
      if (mode == 1) want.insert(want.end(), {"start", "cut ok"});
      want.insert(want.end(), {"eye2 " + std::to_string(slot), "end Loadjpg Ok"});
    }
    EXPECT_EQ(LogLines(host), want) << "mode " << mode;
    EXPECT_EQ(host.Count("positioning dialog"), 1);
    EXPECT_EQ(host.Count("status  Loading ffff00 0000ff"), 3);
  }
}

TEST_F(FisheyeLoadTest, DrumPicturesAreSetIntoABlackFourThirdsPicture) {
  Settings.DrumImages = 1;
  Settings.RunAutoPosition = 1;
  const std::string shot = CoordPicture("drum_0001.tif", 1600, 900);
  test::RecordingHost host;
  UseSet({shot, shot, shot});
  ASSERT_EQ(LoadAndPositionFisheye(shot), kLoadCut);
  EXPECT_EQ(Settings.RunAutoPosition, 0);
  EXPECT_EQ(Engine.FisheyeSize, 1600);
  const PixelImage& enlarged = Decoded.DecodedPicture;
  ASSERT_EQ(enlarged.Width(), 2133);
  ASSERT_EQ(enlarged.Height(), 1600);
  int mismatches = 0;
  for (int y = 0; y < 1600; ++y) {
    for (int x = 0; x < 2133; ++x) {
      const bool inside = x >= 266 && x < 266 + 1600 && y >= 349 && y < 349 + 900;
      mismatches += enlarged.At(x, y) != (inside ? Coord(x - 266, y - 349) : 0u);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(FisheyeLoadTest, ClosedDialogStillCutsButRefusesTheSet) {
  const std::vector<std::string> set = {CoordPicture("b_0001.tif", 400, 300),
                                        CoordPicture("b_0002.tif", 400, 300),
                                        CoordPicture("b_0003.tif", 400, 300)};
  test::RecordingHost host;
  UseSet(set);
  host.positioning_dialog = [] {
    BeginCirclePositioning();
    return kPositioningClosed;
  };
  EXPECT_EQ(LoadAndPositionFisheye(set[0]), kLoadDialogClosed);
  EXPECT_EQ(Engine.CirclePositioned, 1);
  EXPECT_EQ(Cut(1, 7), Coord(208, 1));

  Engine.CirclePositioned = 0;
  EXPECT_EQ(LoadFisheyeSlot(set[0], 1), -1);
  EXPECT_EQ(Engine.FirstSlotLoaded, 0);
  EXPECT_EQ(LoadFisheyeSlot(set[1], 2), -1) << "refused until a slot 1 is loaded";
  EXPECT_EQ(LoadFisheyeSlot(set[2], 3), -1);

  host.positioning_dialog = nullptr;
  Engine.CirclePositioned = 0;
  EXPECT_EQ(LoadFisheyeSlot(set[0], 1), 0);
  EXPECT_EQ(LoadFisheyeSlot(set[1], 2), 0);
  EXPECT_EQ(Engine.FirstSlotLoaded, 1);
}

TEST_F(FisheyeLoadTest, FilesThatCannotBeUsedAreRefusedWithAMessage) {
  const std::string good1 = CoordPicture("c_0001.tif", 400, 300);
  const std::string good2 = CoordPicture("c_0002.tif", 400, 300);
  const std::string good3 = CoordPicture("c_0003.tif", 400, 300);
  const std::string other = CoordPicture("other_0003.tif", 320, 240);
  const std::string broken = File("broken_0002.jpg", "\xff\xd8\xff\xe0 not a picture");
  const std::string empty = File("empty_0002.jpg", "");
  const std::string missing = folder_.File("missing_0002.jpg");
  const std::string tall = Picture("tall_0001.tif", 1, 46341, [](int, int y) { return y & 255u; });
  struct Case {
    std::vector<std::string> set;
    int slot;             // the slot that is refused
    std::string culprit;  // the file the message names
    std::string reason;
  };
  const Case cases[] = {
      {{good1, broken, good3}, 1, broken, "holds no picture data"},
      {{good1, empty, good3}, 1, empty, "cannot be read as a picture"},
      {{good1, missing, good3}, 1, missing, "cannot be found"},
      {{missing, good2, good3}, 1, missing, "cannot be found"},
      {{good1, good2, other}, 1, other, "measures 320 x 240 pixels, while the first"},
      {{tall, tall, tall}, 1, tall, "the set needs about"},
      // A file that changed after the set was chosen: the later slot is refused.
      {{good1, broken, good3}, 2, broken, "holds no picture data"},
      {{good1, other, good3}, 2, other, "measures 320 x 240 pixels"},
  };
  // The tall picture's set needs about 104 GB, more than the 64 GB the test gives.
  platform::SetAvailableMemoryForTesting(int64_t{64} << 30);
  for (const Case& c : cases) {
    test::RecordingHost host;
    // A set loaded before, whose images must survive.
    UseSet({good1, good2, good3});
    ASSERT_EQ(LoadFisheyeSlot(good1, 1), 0);
    ASSERT_EQ(LoadFisheyeSlot(good2, 2), 0);
    const uint32_t before = Engine.FisheyeSquare[2].At(150, 150);
    host.Clear();

    UseSet(c.set);
    if (c.slot == 1) {
      Engine.CirclePositioned = 0;
      EXPECT_EQ(LoadFisheyeSlot(c.set[0], 1), -1) << c.culprit;
      EXPECT_EQ(LoadFisheyeSlot(c.set[1], 2), -1) << "slot 1 was refused";
    } else {
      UseSet({good1, good2, good3});
      EXPECT_EQ(LoadFisheyeSlot(c.set[1], 2), -1) << c.culprit;
    }
    bool named = false;
    for (const std::string& call : host.calls) {
      named |= call.rfind("message Warning: ", 0) == 0 &&
               call.find(c.culprit) != std::string::npos &&
               call.find(c.reason) != std::string::npos;
    }
    EXPECT_TRUE(named) << c.culprit << " " << c.reason << "\n"
                       << testing::PrintToString(host.calls);
    if (c.culprit != tall) {
      EXPECT_EQ(Engine.FisheyeSize, 300) << c.culprit;
      EXPECT_EQ(Engine.FisheyeSquare[2].At(150, 150), before) << c.culprit;
    }
  }
  platform::SetAvailableMemoryForTesting(-1);
}

TEST_F(FisheyeLoadTest, AFileChangedAfterTheDetectionIsDecodedAgain) {
  const std::vector<std::string> set = {CoordPicture("e_0001.tif", 400, 300),
                                        CoordPicture("e_0002.tif", 400, 300),
                                        CoordPicture("e_0003.tif", 400, 300)};
  test::RecordingHost host;
  UseSet(set);
  Settings.CircleSquareX = 50;
  Settings.CircleSquareY = 0;
  ASSERT_EQ(LoadFisheyeSlot(set[0], 1), 0);
  EXPECT_EQ(Cut(1, 1), Coord(51, 1));
  // File 2 is replaced while the set loads; file 3 is loaded as the detection read it.
  Picture("e_0002.tif", 400, 300, [](int x, int y) { return Coord(x, y) + 7; });
  std::filesystem::last_write_time(
      set[1], std::filesystem::last_write_time(set[1]) + std::chrono::seconds(5));
  ASSERT_EQ(LoadFisheyeSlot(set[1], 2), 0);
  EXPECT_EQ(Cut(1, 1), Coord(51, 1) + 7);
  ASSERT_EQ(LoadFisheyeSlot(set[2], 3), 0);
  EXPECT_EQ(Cut(1, 1), Coord(51, 1));
  for (const KeptShot& kept : Engine.KeptShots) {
    EXPECT_TRUE(kept.picture.Empty());
  }
}

TEST_F(FisheyeLoadTest, SmallPicturesLoadSafely) {
  for (const auto& [w, h] : {std::pair{4, 3}, {40, 30}, {200, 150}, {280, 210}}) {
    const std::string shot = CoordPicture("small_" + std::to_string(w) + "_0001.tif", w, h);
    test::RecordingHost host;
    UseSet({shot, shot, shot});
    Settings.RunAutoPosition = 1;
    EXPECT_EQ(LoadFisheyeSlot(shot, 1), 0) << w;
    EXPECT_EQ(LoadFisheyeSlot(shot, 2), 0) << w;
    EXPECT_EQ(Engine.FisheyeSize, h);
  }
}

TEST_F(FisheyeLoadTest, SlotsFillTheirRectanglesWithTheLensScaledCut) {
  const uint32_t colour[3] = {0x204060, 0x608020, 0x802040};
  std::vector<std::string> set;
  for (int k = 0; k < 3; ++k) {
    set.push_back(Picture("d_000" + std::to_string(k + 1) + ".tif", 400, 300,
                          [&](int, int) { return colour[k]; }));
  }
  for (int count : {3, 2}) {
    Variant.FisheyeCount = count;
    test::RecordingHost host;
    Settings.CircleSquareX = 50;
    Settings.CircleSquareY = 0;
    UseSet(set);
    for (int slot = 1; slot <= count; ++slot) {
      ASSERT_EQ(LoadFisheyeSlot(set[slot - 1], slot), 0);
    }
    EXPECT_EQ(Engine.LensFactorX, LensFactorOf(0.967f));
    EXPECT_EQ(Engine.LensFactorY, LensFactorOf(0.967f));
    for (int slot = 1; slot <= count; ++slot) {
      const int rect = RectOfSlot(slot);
      EXPECT_EQ(FisheyeSquareOf(rect).At(150, 150), colour[slot - 1]) << count << " " << slot;
      EXPECT_EQ(std::memcmp(FisheyeSquareOf(rect).FirstPixel(), WorkRectOf(rect).FirstPixel(),
                            FisheyeSquareOf(rect).CellCount() * 4),
                0);
    }
    if (count == 2) {
      EXPECT_EQ(FisheyeSquareOf(3).At(150, 150), 0u);
    }
  }
  Variant.FisheyeCount = 3;
  EXPECT_EQ(RectOfSlot(1), 1);
  EXPECT_EQ(RectOfSlot(2), 3);
  EXPECT_EQ(RectOfSlot(3), 2);
  EXPECT_EQ(RectOfSlot(4), 0);
}

// Whether the host showed a warning that names `file` and says `reason`.
bool Warned(const test::RecordingHost& host, const std::string& file, const std::string& reason) {
  for (const std::string& call : host.calls) {
    if (call.rfind("message Warning: ", 0) == 0 &&
        call.find("\"" + file + "\"") != std::string::npos &&
        call.find(reason) != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST_F(FisheyeLoadTest, ASetTooLargeForTheMemoryIsRefusedFromItsHeaders) {
  const std::string good1 = CoordPicture("m_0001.tif", 400, 300);
  const std::string good3 = CoordPicture("m_0003.tif", 400, 300);
  // GIF files of a 40 x 30 frame whose logical screen is made large: 4000 x 3000 is a
  // real size (12 megapixels), 16000 x 12000 in 2 KB is no photograph.
  auto gifWithScreen = [&](const std::string& name, int width, int height) {
    PixelImage few;
    EXPECT_TRUE(few.Allocate(40, 30, 0, 0));
    std::vector<uint8_t> gif = test::GifBytes(few);
    gif[6] = width & 255, gif[7] = width >> 8, gif[8] = height & 255, gif[9] = height >> 8;
    EXPECT_TRUE(test::WriteFileBytes(folder_.File(name), gif));
    return folder_.File(name);
  };
  const std::string large = gifWithScreen("m_0002.gif", 4000, 3000);
  const std::string bomb = gifWithScreen("b_0002.gif", 16000, 12000);

  const ClaimedSize goodSizes[3] = {{400, 300}, {400, 300}, {400, 300}};
  const int64_t goodNeed = SetMemoryNeeded(goodSizes, false);
  const std::string needs = "the set needs about";
  // The memory the check sees is the test's figure: what the machine has free is not read,
  // and no block is kept from earlier pictures (the check counts kept blocks as free).
  struct Case {
    std::vector<std::string> set;
    int64_t available;
    std::string culprit;  // empty: the set loads
    std::string reason;
  } cases[] = {
      {{good1, good1, good3}, goodNeed - 1, good1, needs},
      {{good1, good1, good3}, goodNeed, "", ""},
      {{good1, large, good3}, int64_t{500} << 20, large, needs},
      {{good1, bomb, good3}, int64_t{64} << 30, bomb, "pixels in 2"},
  };
  for (const Case& c : cases) {
    test::RecordingHost host;
    ResetDecodedState();
    ReleaseKeptBlocks();
    platform::SetAvailableMemoryForTesting(c.available);
    UseSet(c.set);
    Engine.CirclePositioned = 0;
    const int loaded = LoadFisheyeSlot(c.set[0], 1);
    platform::SetAvailableMemoryForTesting(-1);
    if (c.culprit.empty()) {
      EXPECT_EQ(loaded, 0);
      continue;
    }
    EXPECT_EQ(loaded, -1);
    EXPECT_TRUE(Warned(host, c.culprit, c.reason)) << testing::PrintToString(host.calls);
    if (c.reason == needs) {
      EXPECT_TRUE(Warned(host, c.culprit, "available"));
    }
    EXPECT_EQ(Decoded.DecodedWidth, 0) << "refused before any file was decoded";
    for (const KeptShot& kept : Engine.KeptShots)
      EXPECT_TRUE(kept.picture.Empty());
  }

  // A genuine set of 100-megapixel shots fits a computer with 8 GB free; the estimate
  // covers at least the shots and the work images themselves.
  const ClaimedSize big[3] = {{12288, 8192}, {12288, 8192}, {12288, 8192}};
  const int64_t side = 9216;  // 8192 rows padded to 4:3
  EXPECT_LT(SetMemoryNeeded(big, false), int64_t{8} << 30);
  EXPECT_GT(SetMemoryNeeded(big, false), 3 * 4 * 12288 * side + 44 * side * side);
}

// Bytes this process has read from files so far (the kernel's count for all its threads).
int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = -1;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// A shot is read no further than its picture: what follows it, a camera's trailer of
// previews or a file padded to 1.9 GB (sparse, so it costs no disk), is never read, so the
// shot previews and loads as the bare one does and costs the same reads. The shot is a
// progressive JPEG with a preview inside its EXIF segment (whose own end marker must not
// end the picture), as cameras write them.
TEST_F(FisheyeLoadTest, AShotIsPreviewedAndLoadedWithoutReadingWhatFollowsItsPicture) {
  // Noise makes the file long enough to be read in several pieces.
  PixelImage picture;
  ASSERT_TRUE(picture.Allocate(1600, 1200, 0, 0));
  uint32_t noise = 1;
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1600; ++x) {
      noise = noise * 1103515245u + 12345u;
      picture.At(x, y) =
          static_cast<uint32_t>((x / 7) << 16 | (y / 5) << 8) ^ (noise >> 8 & 0x1F1F1F);
    }
  }
  std::vector<uint8_t> shot = test::EncodeWithLibjpeg(picture.View(), {.progressive = true});
  ASSERT_GT(shot.size(), size_t{256} << 10);
  const std::vector<uint8_t> thumbnail =
      test::EncodeWithLibjpeg(PixelView{picture.FirstPixel(), 64, 48, 1600});
  std::vector<uint8_t> exif = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  exif.insert(exif.end(), thumbnail.begin(), thumbnail.end());
  exif[2] = static_cast<uint8_t>((exif.size() - 2) >> 8);
  exif[3] = static_cast<uint8_t>(exif.size() - 2);
  shot.insert(shot.begin() + 2, exif.begin(), exif.end());
  PixelImage bare;
  DecodeReport bareReport;
  ASSERT_TRUE(DecodePicture(shot, bare, bareReport));
  ASSERT_FALSE(bareReport.damaged);

  // A camera's trailer: a larger preview, then 6 MB of bytes of every value.
  std::vector<uint8_t> trailer = test::EncodeWithLibjpeg(picture.View());
  while (trailer.size() < (size_t{6} << 20)) {
    noise = noise * 1103515245u + 12345u;
    trailer.push_back(static_cast<uint8_t>(noise >> 24));
  }
  const std::string second = folder_.File("shot_0002.jpg"), third = folder_.File("shot_0003.jpg");
  ASSERT_TRUE(test::WriteFileBytes(second, shot));
  ASSERT_TRUE(test::WriteFileBytes(third, shot));
  const struct {
    const char* what;
    std::vector<uint8_t> after;
    int64_t paddedTo;  // 0: as written
  } cases[] = {
      {"nothing after the picture", {}, 0},
      {"a camera's trailer of 6 MB", trailer, 0},
      {"zeros up to 1.9 GB", {}, 1'900'000'000},
  };
  int64_t bareReads = -1;
  for (const auto& c : cases) {
    const std::string first = folder_.File("shot_0001.jpg");
    std::vector<uint8_t> bytes = shot;
    bytes.insert(bytes.end(), c.after.begin(), c.after.end());
    ASSERT_TRUE(test::WriteFileBytes(first, bytes));
    if (c.paddedTo > 0) std::filesystem::resize_file(first, c.paddedTo);
    const int64_t readBefore = BytesRead();
    ASSERT_GE(readBefore, 0) << "the kernel counts what a process reads in /proc/self/io";

    // Previewed, as the set dialog does.
    ResetDecodedState();
    ASSERT_TRUE(DecodePictureFile(first)) << c.what;
    EXPECT_FALSE(Decoded.Report.damaged) << c.what;
    EXPECT_TRUE(test::Cells(Decoded.DecodedPicture) == test::Cells(bare)) << c.what;

    // Loaded: detected, decoded and cut without a word.
    test::RecordingHost host;
    UseSet({first, second, third});
    EXPECT_EQ(LoadAndPositionFisheye(first), kLoadCut) << c.what;
    EXPECT_FALSE(host.HasPrefix("message ")) << c.what << testing::PrintToString(host.calls);
    EXPECT_EQ(Engine.SetPictureWidth, 1600) << c.what;
    EXPECT_EQ(Engine.SetPictureHeight, 1200) << c.what;

    const int64_t reads = BytesRead() - readBefore;
    if (bareReads < 0) bareReads = reads;
    // Pieces that double may read past the picture's end up to as much again.
    EXPECT_LE(reads, 2 * bareReads + (int64_t{1} << 20))
        << c.what << ": " << reads << " bytes read, against " << bareReads << " for the bare shot";
  }
}

TEST_F(FisheyeLoadTest, TheFileWhoseSizeIsWrongIsBlamedNotTheGoodOneAfterIt) {
  const std::string good2 = CoordPicture("l_0002.tif", 400, 300);
  const std::string good3 = CoordPicture("l_0003.tif", 400, 300);
  // A header that claims 800 x 600 over the pixels of a few rows: the data end early.
  PixelImage small;
  ASSERT_TRUE(small.Allocate(800, 20, 0, 0));
  test::TiffOptions claims;
  claims.entries = {{257, 4, 1, 600}};
  const std::string liar = folder_.File("l_0001.tif");
  ASSERT_TRUE(test::WriteFileBytes(liar, test::RgbTiffBytes(small.View(), claims)));
  // An honest picture of another size, outvoted by the two after it.
  const std::string odd = CoordPicture("o_0001.tif", 320, 240);
  struct Case {
    int fisheyes;
    std::vector<std::string> set;
    std::string reason;
  } cases[] = {
      {3, {liar, good2, good3}, "its picture data end early"},
      {2, {liar, good2}, "its picture data end early"},
      {3, {odd, good2, good3}, "while the other pictures of the set measure 400 x 300"},
  };
  for (const Case& c : cases) {
    Variant.FisheyeCount = c.fisheyes;
    test::RecordingHost host;
    UseSet(c.set);
    Engine.CirclePositioned = 0;
    EXPECT_EQ(LoadFisheyeSlot(c.set[0], 1), -1);
    EXPECT_TRUE(Warned(host, c.set[0], c.reason)) << testing::PrintToString(host.calls);
    EXPECT_FALSE(Warned(host, good2, "")) << "the good file is not blamed";
  }
}

TEST_F(FisheyeLoadTest, ADamagedFileLoadsAndIsNamedInANoticeAndTheLog) {
  PixelImage shot;
  ASSERT_TRUE(shot.Allocate(400, 300, 0, 0));
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x)
      shot.At(x, y) = Coord(x, y) & 0xFFFFFF;
  }
  const std::vector<uint8_t> full = test::EncodeWithLibjpeg(shot.View(), {90, true, false});
  std::vector<std::string> set;
  for (int k = 1; k <= 3; ++k) {
    set.push_back(folder_.File("j_000" + std::to_string(k) + ".jpg"));
    const size_t size = k == 2 ? full.size() / 2 : full.size();
    ASSERT_TRUE(test::WriteFileBytes(set.back(), std::span(full.data(), size)));
  }
  test::RecordingHost host;
  UseSet(set);
  for (int slot = 1; slot <= 3; ++slot)
    ASSERT_EQ(LoadFisheyeSlot(set[slot - 1], slot), 0) << slot;
  EXPECT_TRUE(Warned(host, set[1], "is damaged"));
  EXPECT_FALSE(Warned(host, set[0], "is damaged"));
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "log damaged " + set[1]),
            host.calls.end());
}

// The first parallel work of a set is the circle detection: with no worker thread to be
// had, the set loads all the same and is cut exactly where it is with all of them.
TEST_F(FisheyeLoadTest, ASetLoadsTheSameWhenNoWorkerThreadCanStart) {
  const std::vector<std::string> set = {
      CoordPicture("t_0001.tif", 400, 300),
      Picture("t_0002.tif", 400, 300, [](int x, int y) { return Coord(y, x) ^ 0x5a5a5a; }),
      CoordPicture("t_0003.tif", 400, 300)};
  Settings.RunAutoPosition = 1;
  auto load = [&] {
    test::RecordingHost host;
    UseSet(set);
    Engine.CirclePositioned = 0;
    EXPECT_EQ(LoadFisheyeSlot(set[0], 1), 0);
    EXPECT_EQ(LoadFisheyeSlot(set[1], 2), 0);
    return std::vector<uint32_t>(
        Engine.FisheyeSquare[2].FirstPixel(),
        Engine.FisheyeSquare[2].FirstPixel() + Engine.FisheyeSquare[2].CellCount());
  };
  const std::vector<uint32_t> reference = load();
  const int32_t circleX = Engine.DetectedCircleX, circleY = Engine.DetectedCircleY;
  const int workers = WorkerCount();
  LimitThreadStartsForTesting(0);
  SetWorkerCount(8);
  const std::vector<uint32_t> fallback = load();
  LimitThreadStartsForTesting(-1);
  SetWorkerCount(workers);
  EXPECT_EQ(Engine.DetectedCircleX, circleX);
  EXPECT_EQ(Engine.DetectedCircleY, circleY);
  EXPECT_TRUE(fallback == reference);
}

// What loading the first slot of a set leaves for the user and in `Decoded`.
struct SetOutcome {
  int loaded = 0;
  std::vector<std::string> calls;
  int32_t width = 0, height = 0;
  DecodeProblem problem = DecodeProblem::None;
  bool damaged = false;
  std::vector<uint32_t> decoded, square;
  bool operator==(const SetOutcome&) const = default;
};

// The shots of a set are decoded side by side but taken in the order of the set: with
// bad second and third files the second is blamed, whichever finished first, and every
// message, trace line and picture is that of decoding one file after another.
TEST_F(FisheyeLoadTest, ShotsDecodedSideBySideGiveWhatOneAtATimeGives) {
  PixelImage shot;
  ASSERT_TRUE(shot.Allocate(400, 300, 0, 0));
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x)
      shot.At(x, y) = Coord(x, y);
  }
  const std::vector<uint8_t> jpeg = test::EncodeWithLibjpeg(shot.View(), {90, true, false});
  auto jpegFile = [&](const std::string& name, size_t bytes) {
    EXPECT_TRUE(test::WriteFileBytes(folder_.File(name), std::span(jpeg.data(), bytes)));
    return folder_.File(name);
  };
  const std::string good1 = CoordPicture("s_0001.tif", 400, 300);
  const std::string good2 = jpegFile("s_0002.jpg", jpeg.size());
  const std::string good3 = CoordPicture("s_0003.tif", 400, 300);
  const std::string damaged = jpegFile("d_0002.jpg", jpeg.size() / 2);
  // Cut right after the first scan's header: the size can be read, the picture cannot.
  size_t scan = 2;
  while (scan + 3 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA))
    scan += 2 + ((jpeg[scan + 2] << 8) | jpeg[scan + 3]);
  ASSERT_LT(scan + 3, jpeg.size());
  const size_t headers = scan + 2 + ((jpeg[scan + 2] << 8) | jpeg[scan + 3]);
  const std::string cut = jpegFile("cut_0002.jpg", headers);
  const std::string cut3 = jpegFile("cut_0003.jpg", headers);
  const std::string broken = File("broken_0002.jpg", "\xff\xd8\xff\xe0 not a picture");
  const std::string broken3 = File("broken_0003.jpg", "\xff\xd8\xff\xe0 not a picture");
  const std::string missing = folder_.File("missing_0002.jpg");
  const std::string missing3 = folder_.File("missing_0003.jpg");
  const std::string other = CoordPicture("other_0002.tif", 320, 240);
  const std::string other3 = CoordPicture("other_0003.tif", 320, 240);
  // Files whose headers cannot be read are decoded one at a time (their size is unknown).
  struct Case {
    std::vector<std::string> set;
    bool sideBySide;
    std::string culprit;  // empty: the set loads
    std::string reason;
  } cases[] = {
      {{good1, cut, cut3}, true, cut, "holds no picture data"},
      {{good1, other, cut3}, true, other, "measures 320 x 240 pixels"},
      {{good1, cut, other3}, true, cut, "holds no picture data"},
      {{cut, other, cut3}, true, cut, "holds no picture data"},
      {{good1, damaged, cut3}, true, cut3, "holds no picture data"},
      {{good1, broken, missing3}, false, broken, "holds no picture data"},
      {{good1, missing, broken3}, false, missing, "cannot be found"},
      {{good1, good2, good3}, true, "", ""},
      {{good1, damaged, good3}, true, "", ""},
  };
  auto load = [&](const std::vector<std::string>& set, int workers) {
    SetWorkerCount(workers);
    test::RecordingHost host;
    ResetDecodedState();
    UseSet(set);
    Engine.CirclePositioned = 0;
    SetOutcome out;
    out.loaded = LoadFisheyeSlot(set[0], 1);
    out.calls = host.calls;
    out.width = Decoded.DecodedWidth;
    out.height = Decoded.DecodedHeight;
    out.problem = Decoded.Report.problem;
    out.damaged = Decoded.Report.damaged;
    const PixelImage& picture = Decoded.DecodedPicture;
    out.decoded.assign(picture.FirstPixel(), picture.FirstPixel() + picture.CellCount());
    if (out.loaded == 0) {
      const PixelImage& square = Engine.FisheyeSquare[0];
      out.square.assign(square.FirstPixel(), square.FirstPixel() + square.CellCount());
    }
    return out;
  };
  const int workers = WorkerCount();
  for (const Case& c : cases) {
    UseSet(c.set);
    EXPECT_EQ(SetDecodesSideBySide(), c.sideBySide) << c.set[1];
    const SetOutcome oneAtATime = load(c.set, 1);
    const SetOutcome sideBySide = load(c.set, 8);
    EXPECT_TRUE(sideBySide == oneAtATime) << testing::PrintToString(sideBySide.calls) << "\n"
                                          << testing::PrintToString(oneAtATime.calls);
    test::RecordingHost host;
    host.calls = sideBySide.calls;
    if (c.culprit.empty()) {
      EXPECT_EQ(sideBySide.loaded, 0) << c.set[1];
      continue;
    }
    EXPECT_EQ(sideBySide.loaded, -1) << c.culprit;
    EXPECT_TRUE(Warned(host, c.culprit, c.reason)) << testing::PrintToString(host.calls);
    for (const std::string& file : c.set) {
      if (file != c.culprit) {
        EXPECT_FALSE(Warned(host, file, "set cannot be loaded")) << file;
      }
    }
  }

  // The shots kept for the loader are each what decoding its file alone gives.
  const std::vector<std::string> set = {good1, damaged, good2};
  SetWorkerCount(8);
  test::RecordingHost host;
  UseSet(set);
  ASSERT_TRUE(SetDecodesSideBySide());
  ASSERT_TRUE(DetectFisheyeCircle());
  for (int k = 0; k < 3; ++k) {
    const PixelImage& kept = Engine.KeptShots[k].picture;
    ASSERT_TRUE(DecodePictureFile(set[k]));
    ASSERT_EQ(kept.CellCount(), Decoded.DecodedPicture.CellCount()) << k;
    EXPECT_TRUE(std::equal(kept.FirstPixel(), kept.FirstPixel() + kept.CellCount(),
                           Decoded.DecodedPicture.FirstPixel()))
        << k;
    EXPECT_EQ(Engine.KeptShots[k].damaged, k == 1);
  }
  DropKeptShots();
  SetWorkerCount(workers);
}

TEST_F(FisheyeLoadTest, VeryWidePicturesAreDecodedOneAtATime) {
  const ClaimedSize fourThirds{4000, 3000}, threeHalves{6000, 4000}, twoFisheyes{5760, 2880},
      wide{8000, 1000}, unknown{};
  struct Case {
    std::vector<ClaimedSize> files;
    bool drum;
    bool sideBySide;
  } cases[] = {
      {{fourThirds, fourThirds, fourThirds}, false, true},
      {{threeHalves, threeHalves, threeHalves}, false, true},
      {{twoFisheyes, twoFisheyes}, false, true},
      {{wide, wide, wide}, true, true},
      {{wide, wide, wide}, false, false},
      {{fourThirds, unknown, fourThirds}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodesFitSideBySide(c.files, c.drum), c.sideBySide)
        << c.files[0].width << " x " << c.files[0].height;
  }
}

TEST(SlotLoader, LensFactors) {
  // 1 - 1/30 from 1 on, 0.967 - 0.967/20 below: the floats nearest to 0.9666666666...
  // and to 0.918650007 (0.967 being the float 0.96700001955).
  EXPECT_EQ(LensFactorOf(1.0f), 0.96666664f);
  EXPECT_EQ(LensFactorOf(0.967f), 0.91865003f);
}

}  // namespace
}  // namespace qvx
