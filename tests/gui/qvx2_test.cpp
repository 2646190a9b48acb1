// QVX2, the two-fisheye build, through its windows: its start screen and main window
// texts, and a photographer's session from "Start" to a set of two rendered shots stitched,
// corrected on the tools panel and saved as JPEG and BMP in the build's 2:1 frame.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "engine/panorama_save.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/sound.h"
#include "platform/ui.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/set_dialog.h"
#include "shell/shell_state.h"
#include "shell/start_screen.h"
#include "shell/tools_panel.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/libjpeg_decode.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

// Panorama rows 2..600 (where rectangle 2 lies) of columns x0..x1, row by row.
std::vector<uint32_t> PanoramaColumns(int x0, int x1) {
  std::vector<uint32_t> cells;
  for (int y = 2; y <= 600; ++y)
    for (int x = x0; x <= x1; ++x)
      cells.push_back(Engine.Panorama.At(x, y));
  return cells;
}

// Columns x0..x1 out of such a block that starts at column `first`.
std::vector<uint32_t> ColumnsOf(const std::vector<uint32_t>& block, int first, int x0, int x1) {
  const size_t width = block.size() / 599;
  std::vector<uint32_t> cells;
  for (size_t row = 0; row < 599; ++row)
    for (int x = x0; x <= x1; ++x)
      cells.push_back(block[row * width + static_cast<size_t>(x - first)]);
  return cells;
}

// "Vexa" on the main window's panel: shows the work view and hands it the visible panel.
void ClickOn3015(Window mainWindow) {
  SetFocus(mainWindow);
  Click(FindControl(Shell.ToolsPanels[kMainWindow], 3015));
}

TEST_F(StitcherTest, TwoFisheyeBuildShowsItsOwnTexts) {
  Variant.FisheyeCount = 2;
  OnStartScreen([](Window start) {
    EXPECT_EQ(Text(FindControl(start, kEditionLabel)), "2x-Fisheye professional version");
    RunFor(300);
    SaveScreenshot(start, "qvx2_start_screen.png");
    OnMainWindow([](Window main) {
      EXPECT_EQ(Text(FindControl(main, kStitcherLabel)), "2x-Fisheye Stitcher");
      EXPECT_EQ(MenuState(main, kCmdGaussian), -1) << "no \"Gaussian\" item";
      EXPECT_EQ(MenuState(main, kCmdSharpen), MF_GRAYED);
      ExitStitcher();
    });
    Click(FindControl(start, kStartButton));
  });
  EXPECT_EQ(Run(), 0);
  platform::StopSound();
}

// 800 x 600 shots: S = 600, a panorama of 1140 x 600 and a saved frame of 1140 x 570.
TEST_F(StitcherTest, APhotographerStitchesATwoShotSetAndSavesItsFrame) {
  Variant.FisheyeCount = 2;
  ScratchFolder shots, saved;
  const FisheyeLens lens = OffCentreLens(600, BuiltInSettings("").DistanceVert);
  const PixelImage pattern = MakeEquirectPattern(1200);
  const std::vector<std::string> set =
      WriteFisheyeSet(shots.Path(), "img", pattern, lens, 2, ShotFormat::Jpeg);
  ASSERT_EQ(set.size(), 2u);
  SettingsRecord record = BuiltInSettings(program.Path());
  SetSettingsText(record.LoadDir, shots.Path());
  SetSettingsText(record.SaveDir, saved.Path());
  // The square where the photographer saved it, on the circle, with the lens's true value
  // (this build's detection widens the diameter of two shots by 8 %, which a rendered
  // lens does not need).
  record.RunAutoPosition = 0;
  record.CircleSquareX = 170;
  record.CircleSquareY = 3;
  record.LensDistance = 0.967f;
  record.SoundOff = 1;
  record.Rect3XOffset = 40;  // unused by this build, and kept by its store button
  StoreSettings(record);     // QVX2.INI
  Window mainWindow{};

  PressStart();
  OnMainWindow([&mainWindow](Window main) {
    mainWindow = main;
    Click(FindControl(main, kCmdOpenFisheyes));
  });
  WithWindow("Load fisheye set", [](Window dialog) {
    EXPECT_EQ(Text(FindControl(dialog, SetNameBoxId(1))), " img_0001.jpg");
    EXPECT_EQ(Text(FindControl(dialog, SetNameBoxId(2))), " img_0002.jpg");
    EXPECT_EQ(FindControl(dialog, SetNameBoxId(3)), kNoWindow) << "two name boxes only";
    SaveScreenshot(dialog, "qvx2_set_dialog.png");
    Click(FindControl(dialog, kSetOpenButton));
  });
  OnPaintedPositioningDialog([](Window dialog) {
    EXPECT_EQ(Text(FindControl(dialog, kPosAutoLockLabel)), "Auto Lock=Off");
    Click(FindControl(dialog, kPosStitchButton));
  });
  When(
      [] {
        return MenuState(Shell.MainWindows[kMainWindow], kCmdSave) == 0 && Engine.BusyFlag == 0;
      },
      [&mainWindow, &set, &saved] {
        EXPECT_EQ(Engine.SetFileNames[0], set[0]);
        EXPECT_EQ(Engine.SetFileNames[1], set[1]);
        EXPECT_EQ(Engine.SetFileNames[2], "");
        ASSERT_EQ(Engine.FisheyeSize, 600);
        ASSERT_EQ(Engine.PanoramaWidth, 1140);
        ASSERT_EQ(Engine.PanoramaHeight, 600);
        EXPECT_EQ(Engine.Rect2X, 270);
        const Window work = Shell.MainWindows[kWorkViewWindow];
        SaveScreenshot({mainWindow, work, Shell.ToolsPanels[kWorkViewWindow]}, "qvx2_stitched.png");

        // The work view's panel, as the build has it: two work areas, two brightness rows,
        // five seam sizes (the stored index 1 is ".25").
        ClickOn3015(mainWindow);
        const Window panel = Shell.ToolsPanels[kWorkViewWindow];
        ASSERT_TRUE(IsVisible(panel));
        for (int id : {427, 596, 5083, 5183, 601})
          EXPECT_EQ(FindControl(panel, id), kNoWindow) << id;
        EXPECT_EQ(GetCount(FindControl(panel, kToolsSeamList)), 5);
        EXPECT_EQ(SelectedText(FindControl(panel, kToolsSeamList)), ".25");
        SaveScreenshot(panel, "qvx2_tools_panel.png");

        // Rectangle 2 five pixels to the right: the panorama's columns between the seams
        // (rectangle 2 alone, X = 301..839) show it moved.
        Click(FindControl(panel, 425));
        EXPECT_EQ(Engine.WorkArea, kWorkAreaRect2);
        const std::vector<uint32_t> before = PanoramaColumns(301, 839);
        Click(FindControl(panel, 416));
        EXPECT_EQ(Engine.Rect2X, 275);
        EXPECT_EQ(Text(FindControl(panel, kToolsXPosReadout)), "275");
        EXPECT_EQ(PanoramaColumns(306, 839), ColumnsOf(before, 301, 301, 834))
            << "rectangle 2 sits 5 columns further right";
        EXPECT_NE(PanoramaColumns(301, 839), before);

        // The seam size ".10" reblends both seams and is kept as index 0.
        const std::vector<uint32_t> seam = PanoramaColumns(275, 300);
        Pick(FindControl(panel, kToolsSeamList), 0);
        EXPECT_EQ(Engine.SeamSize, 0.10f);
        EXPECT_EQ(Settings.SeamSizeIndex, 0);
        EXPECT_NE(PanoramaColumns(275, 300), seam) << "the left seam, X = 275..300, reblended";

        // The store button keeps rectangle 2's offset, round(275 - 300 x 0.9f) = 5, in
        // QVX2.INI, and leaves rectangle 3's as it was.
        Shell.StartFolder = saved.Path();
        Click(FindControl(panel, kToolsStoreButton));
        SettingsRecord stored{};
        const std::vector<uint8_t> file = ReadWholeFile(saved.File("QVX2.INI"));
        ASSERT_EQ(file.size(), sizeof stored);
        std::memcpy(&stored, file.data(), sizeof stored);
        EXPECT_EQ(stored.Rect2XOffset, 5);
        EXPECT_EQ(stored.Rect3XOffset, 40);
        EXPECT_EQ(stored.SeamSizeIndex, 0);
        EXPECT_FALSE(std::filesystem::exists(saved.File("QVX.INI")));

        AnswerNextFileDialog(saved.File("pano.jpg"));
        PressKey(mainWindow, 'S', FCONTROL);
      });
  When([&saved] { return Engine.BusyFlag == 0 && std::filesystem::exists(saved.File("pano.jpg")); },
       [&mainWindow, &saved] {
         RgbPicture jpeg;
         std::string error;
         ASSERT_TRUE(DecodeWithLibjpeg(ReadWholeFile(saved.File("pano.jpg")), jpeg, error))
             << error;
         EXPECT_EQ(jpeg.width, 1140);
         EXPECT_EQ(jpeg.height, 570);

         AnswerNextFileDialog(saved.File("pano.bmp"));
         EXPECT_TRUE(ChooseMenu(mainWindow, kCmdSave));
         ASSERT_TRUE(DecodePictureFile(saved.File("pano.bmp")));
         ASSERT_EQ(Decoded.DecodedWidth, 1140);
         ASSERT_EQ(Decoded.DecodedHeight, 570);
         // Frame row y (bottom-up) is panorama row round(0.95 y): the bottom nine tenths
         // of the panorama, stretched upwards.
         int differing = 0;
         for (int y = 1; y <= 570; ++y) {
           const uint32_t* row = Decoded.DecodedPicture.FirstPixel() + size_t{1140} * (y - 1);
           const uint32_t* from = Engine.Panorama.Row(SaveFrameSourceRow(y, 570, 600));
           for (int x = 0; x < 1140; ++x)
             differing += (row[x] & 0xFFFFFF) != (from[x] & 0xFFFFFF);
         }
         EXPECT_EQ(differing, 0) << "the BMP holds the frame's rows";
       });
  When([] { return true; }, ExitStitcher);
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace qvx::test
