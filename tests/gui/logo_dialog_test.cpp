// The "Add a logo" dialog through its real windows: the list of the logo folder, the
// preview pane and the size label, "Select Image" putting the band on panoramas of two
// widths (and into the saved JPEG), "Clean", "Exit", the close box, and a file that
// cannot be decoded.
#include "shell/logo_dialog.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/pixel_image.h"
#include "engine/compose.h"
#include "engine/panorama_save.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/files.h"
#include "shell/logo_strip.h"
#include "shell/main_window.h"
#include "shell/shell_state.h"
#include "shell/work_view.h"
#include "tests/codecs/codec_fixtures.h"
#include "tests/engine/compose_fixture.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/support/libjpeg_decode.h"
#include "tests/support/libjpeg_encode.h"
#include "tests/support/tiff_writer.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

constexpr uint32_t kBandRed = RGB(230, 20, 30);

// A picture file of one colour.
void WritePicture(const std::string& path, int width, int height, uint32_t colour) {
  PixelImage picture;
  ASSERT_TRUE(picture.Allocate(width, height, 0, 0));
  Fill(picture, colour);
  const std::vector<uint8_t> bytes = EncodeWithLibjpeg(picture.View());
  ASSERT_TRUE(platform::WriteWholeFile(path, bytes.data(), bytes.size()));
}

bool Reddish(uint32_t c) {
  return (c >> 16 & 255) > 180 && (c >> 8 & 255) < 80 && (c & 255) < 90;
}

// A landscape around the whole panorama (y from the bottom): sky, hills and ground.
uint32_t Landscape(int x, int y, int w, int h) {
  const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
  const double pi = 3.14159265358979;
  const double hills = 0.38 + 0.06 * std::sin(u * 6 * pi) + 0.03 * std::sin(u * 22 * pi + 1);
  if (v > hills) {
    const double t = (v - hills) / (1 - hills);
    return RGB(static_cast<int>(170 - 120 * t), static_cast<int>(200 - 110 * t),
               static_cast<int>(240 - 60 * t));
  }
  if (v > 0.3) return RGB(70, 110 + static_cast<int>(40 * std::sin(u * 90)), 60);
  return RGB(static_cast<int>(120 + 130 * v), static_cast<int>(100 + 100 * v),
             static_cast<int>(70 + 30 * v));
}

// A set of side s whose rectangles are cut from the landscape where they are placed.
void SetUpLandscapeSet(int s) {
  SetUpWorkSet(s);
  const int W = Engine.PanoramaWidth, H = Engine.PanoramaHeight, half = Engine.HalfSize;
  const int first[3] = {0, Engine.Rect2X - 1, Engine.Rect3X - 1};
  for (int k = 0; k < 3; ++k) {
    for (int r = 1; r <= s; ++r) {
      for (int c = 1; c <= s; ++c) {
        const int x = k == 0 ? (c <= half ? Engine.Rect1LeftHalfX + c : c - half) : first[k] + c;
        WorkRectOf(k + 1).At(c, r) = Landscape((x - 1 + W) % W, std::min(r, H), W, H);
      }
    }
  }
  ComposePanorama();
}

class LogoDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ResetLogoState();
    main = ShowMainWindow();
    EnableLoadedSetCommands();
  }
  void TearDown() override {
    ResetLogoState();
    DialogTest::TearDown();
  }
  std::string Caption() const { return "Add a logo:   " + Shell.LogoFolder; }
  // Opens the dialog with Ctrl+A; `actions` run inside it.
  void OpenWithCtrlA(std::function<void(Window)> actions) {
    WithWindow(Caption(), std::move(actions));
    PressKey(main, 'A', FCONTROL);
    EXPECT_EQ(FindWindowByCaption(Caption()), kNoWindow);
    EXPECT_EQ(Shell.LogoDialogRunning, 0);
  }
  // Picks the list entry `name` of the dialog.
  static void PickName(Window dialog, const std::string& name) {
    const Window list = FindControl(dialog, kLogoFileList);
    for (int i = 0; i < GetCount(list); ++i) {
      if (GetItemText(list, i) == name) {
        Pick(list, i);
        return;
      }
    }
    ADD_FAILURE() << name << " is not listed";
  }
  // The bottom rows of the panorama that show the band.
  static int BandRowsInPanorama() {
    int rows = 0;
    while (rows < Engine.PanoramaHeight &&
           Reddish(Engine.Panorama.At(Engine.PanoramaWidth / 2, rows + 1)))
      ++rows;
    return rows;
  }

  Window main{};
};

// "Select Image" scales the band to the panorama's width and stamps it over the bottom
// rows: every row the strip covers shows the band, the bottom row and the part of a row
// where the strip ends included (the resampler's 4 x 4 blocks leave the picture there,
// and those rows take the nearest row it wrote), and every pixel above is as composed.
// Looked at in the saved files: the BMP holds the panorama's cells as they are.
TEST_F(LogoDialogTest, SelectImagePutsTheBandOverEveryRowItCoversInTheSavedFiles) {
  WritePicture(folder.File("band.jpg"), 3138, 322, kBandRed);
  struct Case {
    int width;
    int wholeRows;  // the strip: 322 / s whole rows and part of the next
  };
  for (const Case c : {Case{2000, 205}, Case{3000, 307}, Case{4000, 410}}) {
    SCOPED_TRACE(c.width);
    ResetEngineState();
    ResetLogoState();
    SetUpLandscapeSet(c.width / 2);
    const std::vector<uint32_t> composed = Cells(Engine.Panorama);
    OpenWithCtrlA([](Window dialog) {
      EXPECT_EQ(Shell.LogoDialogRunning, 1);
      PickName(dialog, "band.jpg");
      EXPECT_EQ(Text(FindControl(dialog, kLogoSizeLabel)), "Size of Image : 3138x322");
      Click(FindControl(dialog, kLogoSelectButton));
    });
    EXPECT_EQ(Logo.LogoSelected, 1);
    const float s = static_cast<float>(3138.0L / c.width);
    const size_t stripBytes =
        static_cast<size_t>(std::nearbyint(322 / static_cast<long double>(s) * c.width * 4));
    ASSERT_EQ(Logo.LogoStrip.size(), stripBytes);
    ASSERT_EQ(stripBytes / 4 / c.width, static_cast<size_t>(c.wholeRows));

    const std::string bmp = folder.File("pano" + std::to_string(c.width) + ".bmp");
    ASSERT_EQ(SavePanoramaBmp(bmp), 1);
    const std::vector<uint8_t> file = ReadWholeFile(bmp);
    const size_t cells = static_cast<size_t>(c.width) * Engine.PanoramaHeight;
    ASSERT_EQ(file.size(), 54 + 4 * cells);
    auto savedCell = [&](size_t i) {
      const uint8_t* p = &file[54 + 4 * i];
      return RGB(p[2], p[1], p[0]);
    };
    // Cells wholly under the strip show the band; those past its last byte are as composed.
    int notBand = 0, changed = 0;
    for (size_t i = 0; i < stripBytes / 4; ++i)
      notBand += !Reddish(savedCell(i));
    for (size_t i = (stripBytes + 3) / 4; i < cells; ++i)
      changed += savedCell(i) != (composed[i] & 0x00FFFFFFu);
    EXPECT_EQ(notBand, 0) << "cells under the strip that do not show the band";
    EXPECT_EQ(changed, 0) << "cells above the strip that are not as composed";

    // The JPEG shows the same rows.
    const std::string jpeg = folder.File("pano" + std::to_string(c.width) + ".jpg");
    ASSERT_EQ(SavePanoramaJpeg(jpeg), 1);
    RgbPicture saved;
    std::string error;
    ASSERT_TRUE(DecodeWithLibjpeg(ReadWholeFile(jpeg), saved, error)) << error;
    ASSERT_EQ(saved.width, c.width);
    auto pixel = [&](int rowFromBottom) {
      const size_t i =
          (static_cast<size_t>(saved.height - 1 - rowFromBottom) * saved.width + saved.width / 2) *
          3;
      return RGB(saved.rgb[i], saved.rgb[i + 1], saved.rgb[i + 2]);
    };
    EXPECT_TRUE(Reddish(pixel(0)));
    EXPECT_TRUE(Reddish(pixel(c.wholeRows - 4)));
    EXPECT_FALSE(Reddish(pixel(c.wholeRows + 4)));
  }
}

TEST_F(LogoDialogTest, ThePaneStretchesABandAndRefusesPicturesNotTwiceAsWideAsTall) {
  WritePicture(folder.File("band.jpg"), 3138, 322, kBandRed);
  WritePicture(folder.File("square.jpg"), 500, 500, RGB(20, 200, 40));
  WritePicture(folder.File("twice.jpg"), 1000, 500, RGB(20, 200, 40));
  const std::vector<uint8_t> junk(300, 0x5A);
  ASSERT_TRUE(platform::WriteWholeFile(folder.File("broken.jpg"), junk.data(), junk.size()));
  WithWindow(Caption(), [this](Window dialog) {
    const Window list = FindControl(dialog, kLogoFileList);
    ASSERT_EQ(GetCount(list), 4);
    EXPECT_EQ(GetItemText(list, 0), "band.jpg");
    const Window pane = LogoDialog.LogoPreviewHandle;
    EXPECT_EQ(CaptureWindow(pane).At(100, 20), RGB(0, 0, 0)) << "black before a choice";
    EXPECT_EQ(Text(FindControl(dialog, kLogoSizeLabel)), "Size of Image :");
    EXPECT_EQ(TextColour(FindControl(dialog, kLogoSizeLabel)), RGB(0, 255, 0));

    // The refusal text at (360, 25) over the black pane.
    auto textPixels = [&] {
      const Capture shot = CaptureWindow(pane);
      int lit = 0;
      for (int y = 25; y < std::min(shot.height, 45); ++y)
        for (int x = 360; x < std::min(shot.width, 520); ++x)
          lit += shot.At(x, y) != RGB(0, 0, 0);
      return std::pair<int, uint32_t>(lit, shot.At(100, 20));
    };
    for (const char* name : {"square.jpg", "twice.jpg"}) {
      PickName(dialog, name);
      const auto [lit, left] = textPixels();
      EXPECT_GT(lit, 50) << name;
      EXPECT_EQ(left, RGB(0, 0, 0)) << name;
      EXPECT_EQ(CaptureWindow(pane).At(300, 5), RGB(0, 0, 0)) << name;
    }
    EXPECT_EQ(Text(FindControl(dialog, kLogoSizeLabel)), "Size of Image : 1000x500");
    PickName(dialog, "square.jpg");
    EXPECT_EQ(Text(FindControl(dialog, kLogoSizeLabel)), "Size of Image : 500x500");

    PickName(dialog, "band.jpg");
    const Capture shot = CaptureWindow(pane);
    EXPECT_TRUE(Reddish(shot.At(100, 20)));
    EXPECT_TRUE(Reddish(shot.At(shot.width - 5, shot.height - 5)));
    SaveScreenshot(dialog, "logo-dialog.png");

    // A file that cannot be decoded leaves no picture chosen and says so.
    AnswerNextMessageBox(IDOK);
    PickName(dialog, "broken.jpg");
    EXPECT_EQ(Text(FindControl(dialog, kLogoSizeLabel)), kLogoUnreadableText);
    ASSERT_FALSE(MessageBoxesShown().empty());
    EXPECT_EQ(MessageBoxesShown().back(), "Add a logo|The picture cannot be used as a logo:\n\"" +
                                              folder.File("broken.jpg") +
                                              "\" cannot be read as a picture.|48");
    EXPECT_EQ(Logo.LogoWidth, 0);
    EXPECT_TRUE(Logo.LogoPicture.empty());
    EXPECT_EQ(CaptureWindow(pane).At(100, 20), RGB(0, 0, 0));
    Click(FindControl(dialog, kLogoSelectButton));
  });
  SetUpWorkSet(500);
  AddLogoDialog();
  EXPECT_TRUE(Logo.LogoStrip.empty()) << "nothing chosen, nothing applied";
}

// Files whose headers claim what no logo can be, or that are longer than a picture of
// their header's size can be, are refused before anything is decoded (the 16000 x 16000
// TIFF of one row once took 2 GB and 5 seconds, and more than a memory limit allowed; a
// sparse 3 GB file was read whole), each named with its true cause; the picture chosen
// before is forgotten.
TEST_F(LogoDialogTest, PicturesRefusedFromTheirHeadersOrLengthsAreNamedWithTheirCause) {
  ASSERT_TRUE(WriteFileBytes(folder.File("bomb.tif"), TiffOfOneRowClaiming(16000, 16000)));
  const auto tiffBytes = std::filesystem::file_size(folder.File("bomb.tif"));
  ASSERT_TRUE(WriteFileBytes(folder.File("huge.jpg"), JpegClaiming(65500, 65500)));
  ASSERT_TRUE(WriteFileBytes(folder.File("minus.jpg"), BmpClaimingWidth(-100)));
  constexpr uintmax_t kLength = uintmax_t{3} << 30;
  ASSERT_TRUE(platform::WriteWholeFile(folder.File("sparse.jpg"), "", 0));
  WritePicture(folder.File("tail.jpg"), 640, 100, kBandRed);
  for (const char* name : {"sparse.jpg", "tail.jpg"})
    std::filesystem::resize_file(folder.File(name), kLength);
  WritePicture(folder.File("band.jpg"), 640, 100, kBandRed);
  struct Case {
    const char* name;
    std::string cause;
    const char* sizeLabel = kLogoNoSizeText;
  } cases[] = {
      {"bomb.tif", "claims 16000 x 16000 pixels in " + std::to_string(tiffBytes) +
                       " bytes, far more than a picture file of that size can hold"},
      {"huge.jpg", "claims 65500 x 65500 pixels, more than a picture may have"},
      {"minus.jpg", "claims a size of -100 x 3 pixels, which no picture can have"},
      {"sparse.jpg", "cannot be read as a picture", kLogoUnreadableText},
      {"tail.jpg", "is " + std::to_string(kLength) +
                       " bytes, far more than a picture of 640 x 100 pixels takes"},
  };
  WithWindow(Caption(), [&](Window dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      PickName(dialog, "band.jpg");
      ASSERT_EQ(Logo.LogoWidth, 640);
      const int decodedWidth = Decoded.DecodedWidth;
      AnswerNextMessageBox(IDOK);
      PickName(dialog, c.name);
      ASSERT_FALSE(MessageBoxesShown().empty());
      EXPECT_EQ(MessageBoxesShown().back(), "Add a logo|The picture cannot be used as a logo:\n\"" +
                                                folder.File(c.name) + "\" " + c.cause + ".|48");
      EXPECT_EQ(Text(FindControl(dialog, kLogoSizeLabel)), c.sizeLabel);
      EXPECT_EQ(Logo.LogoWidth, 0);
      EXPECT_TRUE(Logo.LogoPicture.empty());
      EXPECT_EQ(Decoded.DecodedWidth, decodedWidth) << "refused before decoding";
    }
    Click(FindControl(dialog, kLogoExitButton));
  });
  AddLogoDialog();
}

// A band whose data end early is chosen as far as it could be read, and the user is
// warned, by its file, before it can be stamped.
TEST_F(LogoDialogTest, ADamagedBandIsWarnedOfWhenChosen) {
  const std::string band = folder.File("band.jpg");
  WritePicture(band, 3138, 322, kBandRed);
  ASSERT_GT(std::filesystem::file_size(band), 9000u);
  std::filesystem::resize_file(band, 9000);
  WithWindow(Caption(), [&](Window dialog) {
    AnswerNextMessageBox(IDOK);
    PickName(dialog, "band.jpg");
    ASSERT_EQ(MessageBoxesShown().size(), 1u);
    EXPECT_EQ(MessageBoxesShown().back(),
              "Warning|\"" + band +
                  "\" is damaged: its picture data end early or are broken, so part of the "
                  "picture is missing.|48");
    EXPECT_EQ(Logo.LogoWidth, 3138);
    EXPECT_EQ(Text(FindControl(dialog, kLogoSizeLabel)), "Size of Image : 3138x322");
    Click(FindControl(dialog, kLogoExitButton));
  });
  AddLogoDialog();
}

// A logo the memory cannot hold: the user is told so, by file and size, and the
// program goes on with the panorama and the band it had. The dialog runs in a child
// process under an address-space limit that lets the picture be decoded but not copied
// (not with a sanitizer, whose own reservations such a limit breaks).
TEST_F(LogoDialogTest, ALogoTheMemoryCannotHoldIsToldAndTheBandKept) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit does not work under a sanitizer";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 12000 x 1300 pixels, 62 MB decoded: under the 16 megapixels any file may claim. Not
  // made as a PixelImage, whose released block the decode would find kept.
  std::vector<uint32_t> cells(size_t{12000} * 1300);
  for (size_t i = 0; i < cells.size(); ++i)
    cells[i] = static_cast<uint32_t>(i % 12000 / 40 * 0x010203);
  const std::vector<uint8_t> big = EncodeWithLibjpeg(PixelView{cells.data(), 12000, 1300, 12000});
  cells = {};
  ASSERT_TRUE(WriteFileBytes(folder.File("big.jpg"), big));
  WritePicture(folder.File("band.jpg"), 3138, 322, kBandRed);
  SetUpWorkSet(1000);
  OpenWithCtrlA([](Window dialog) {
    PickName(dialog, "band.jpg");
    Click(FindControl(dialog, kLogoSelectButton));
  });
  ASSERT_FALSE(Logo.LogoStrip.empty());
  const std::vector<uint8_t> strip = Logo.LogoStrip;
  // The child makes its files in a scratch folder of its own.
  const std::string message =
      "Add a logo\\|The picture cannot be used as a logo:\n\".*/big\\.jpg\" cannot be decoded: "
      "there is not enough memory for a picture of 12000 x 1300 pixels\\.";
  auto pickUnderLimit = [&] {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (100 << 20);
    const rlimit asLimit{limit, limit};
    if (setrlimit(RLIMIT_AS, &asLimit) != 0) std::_Exit(3);
    OpenWithCtrlA([](Window dialog) {
      AnswerNextMessageBox(IDOK);
      PickName(dialog, "big.jpg");
      Click(FindControl(dialog, kLogoExitButton));
    });
    if (!MessageBoxesShown().empty())
      std::fprintf(stderr, "%s\n", MessageBoxesShown().back().c_str());
    std::_Exit(Logo.LogoWidth == 0 && Logo.LogoStrip == strip ? 0 : 1);
  };
  EXPECT_EXIT(pickUnderLimit(), ::testing::ExitedWithCode(0), message);
}

TEST_F(LogoDialogTest, ExitKeepsAnAppliedBandCleanRemovesItAndTheCloseBoxChangesNothing) {
  WritePicture(folder.File("band.jpg"), 3138, 322, kBandRed);
  SetUpLandscapeSet(2000);  // 4000 x 2000
  CreateViewWindows();
  // The tools panels set the seam size and colour levels as they are built: the panorama
  // to return to is the one composed with them.
  ComposePanorama();
  const std::vector<uint32_t> stitched = Cells(Engine.Panorama);
  OpenWithCtrlA([](Window dialog) {
    PickName(dialog, "band.jpg");
    Click(FindControl(dialog, kLogoSelectButton));
  });
  ASSERT_FALSE(Logo.LogoStrip.empty());
  EXPECT_GE(BandRowsInPanorama(), 400);
  FitPanoramaToWindow();
  RefreshPanoramaView();
  SaveScreenshot(Shell.MainWindows[kWorkViewWindow], "panorama-with-logo.png");

  // A later opening: the preview shows the picture again; "Exit" forgets it, the band stays.
  OpenWithCtrlA([](Window dialog) {
    EXPECT_EQ(Logo.LogoWidth, 3138);
    EXPECT_TRUE(Reddish(CaptureWindow(LogoDialog.LogoPreviewHandle).At(100, 20)));
    Click(FindControl(dialog, kLogoExitButton));
  });
  EXPECT_EQ(Logo.LogoWidth, 0);
  EXPECT_TRUE(Logo.LogoPicture.empty());
  ComposePanorama();
  EXPECT_GE(BandRowsInPanorama(), 400);

  // The close box: the chosen picture stays chosen, nothing is applied or removed.
  OpenWithCtrlA([](Window dialog) {
    PickName(dialog, "band.jpg");
    Close(dialog);
  });
  EXPECT_EQ(Logo.LogoWidth, 3138);
  EXPECT_FALSE(Logo.LogoStrip.empty());

  OpenWithCtrlA([](Window dialog) { Click(FindControl(dialog, kLogoCleanButton)); });
  EXPECT_TRUE(Logo.LogoStrip.empty());
  EXPECT_EQ(Logo.LogoWidth, 0);
  // Every pixel that the compose writes is the stitched one again (the few it leaves
  // alone, kUntouched in the fixture, keep what was there).
  const std::vector<uint32_t> after = Cells(Engine.Panorama);
  int differing = 0;
  for (size_t i = 0; i < after.size(); ++i)
    differing += stitched[i] != kUntouched && after[i] != stitched[i];
  EXPECT_EQ(differing, 0);
}

TEST_F(LogoDialogTest, BrowseListsTheChosenFolderAndACancelledPickerChangesNothing) {
  std::filesystem::create_directory(folder.File("logos"));
  WritePicture(folder.File("logos/mark.jpg"), 640, 100, kBandRed);
  WritePicture(folder.File("top.jpg"), 640, 100, kBandRed);
  const std::string start = Shell.LogoFolder;
  WithWindow(Caption(), [&](Window dialog) {
    const Window list = FindControl(dialog, kLogoFileList);
    EXPECT_EQ(GetItemText(list, 0), "top.jpg");
    AnswerNextFolderPicker(std::nullopt);
    Click(FindControl(dialog, kLogoBrowseButton));
    EXPECT_EQ(Shell.LogoFolder, start);
    EXPECT_EQ(GetCount(list), 1);
    AnswerNextFolderPicker(folder.File("logos"));
    Click(FindControl(dialog, kLogoBrowseButton));
    EXPECT_EQ(Shell.LogoFolder, folder.File("logos") + "/");
    ASSERT_EQ(GetCount(list), 1);
    EXPECT_EQ(GetItemText(list, 0), "mark.jpg");
    EXPECT_EQ(GetWindowText(dialog), "Add a logo:   " + start) << "the title keeps its folder";
    Click(FindControl(dialog, kLogoExitButton));
  });
  AddLogoDialog();
}

}  // namespace
}  // namespace qvx::test
