// The logo road as a photographer takes it, through both programs' windows under Xvfb:
// Emblemer turns a 500 x 500 logo into its band through the save dialog; then the stitcher,
// started in that folder with a set of rendered shots, stitches it, stamps the band over
// the nadir with "Add the Logo" (Ctrl+A) and saves the panorama as JPEG. The saved file's
// bottom rows are the band scaled to the panorama's width; the rows above are the
// stitched panorama.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/converter_dialog.h"
#include "converter/converter_state.h"
#include "converter/logo_band.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "shell/logo_dialog.h"
#include "shell/logo_strip.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/set_dialog.h"
#include "shell/shell_state.h"
#include "tests/converter/converter_fixture.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/support/libjpeg_decode.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

// 800 x 600 shots: S = 600 and a 1200 x 600 panorama.
constexpr int kShotHeight = 600;

// A logo whose colour turns once around its centre (red and green) and grows bluer
// towards the rim, so that every part of the band has a colour of its own and a pixel or
// two of the scaling's offsets changes it by a level or two at most.
uint32_t CompassLogo(int c, int r) {
  const double dx = c - 249.5, dy = r - 249.5;
  const double angle = std::atan2(dy, dx), radius = std::min(std::hypot(dx, dy), 250.0);
  return RGB(static_cast<int>(128 + 100 * std::cos(angle)),
             static_cast<int>(128 + 100 * std::sin(angle)), static_cast<int>(30 + 0.8 * radius));
}

// Within `tolerance` levels in every channel.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)) >
        tolerance)
      return false;
  return true;
}

uint32_t PixelOf(const RgbPicture& picture, int x, int rowFromTop) {
  const uint8_t* p = &picture.rgb[(static_cast<size_t>(rowFromTop) * picture.width + x) * 3];
  return RGB(p[0], p[1], p[2]);
}

// Emblemer started in the current folder: the first listed picture converted and saved
// as `bandName` through the save dialog.
void ConvertFirstLogoWithEmblemer(const std::string& bandName) {
  ResetConverterState();
  ResetBandState();
  RunLater([bandName] {
    const Window dialog = FindWindowByCaption(kConverterCaption);
    ASSERT_TRUE(RunUntil([dialog] { return IsVisible(dialog); }, 5000));
    const Window list = FindControl(dialog, kConverterList);
    ASSERT_EQ(GetCount(list), 1);
    Pick(list, 0);
    EXPECT_EQ(Text(FindControl(dialog, kConverterSizeLabel)), "") << "a 500 x 500 logo";
    AnswerNextFileDialog(bandName);
    AnswerNextMessageBox(IDOK);
    Click(FindControl(dialog, kConverterConvert));
    ASSERT_FALSE(MessageBoxesShown().empty());
    EXPECT_EQ(MessageBoxesShown().back().rfind("Save Logo Completed|", 0), 0u)
        << MessageBoxesShown().back();
    Click(FindControl(dialog, kConverterExit));
  });
  EXPECT_EQ(EMBLEMER(0, kEmblemerGuard), 0);
  ResetConverterState();
  ResetBandState();
}

class LogoRoadTest : public StitcherTest {
 protected:
  void SetUp() override {
    StitcherTest::SetUp();
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_folder_ = here;
    // Both programs start in the folder of logos, as a photographer starts them there.
    ASSERT_EQ(chdir(logos.Path().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(previous_folder_.c_str()), 0);
    ResetLogoState();
    StitcherTest::TearDown();
  }

  ScratchFolder logos, shots, saved;

 private:
  std::string previous_folder_;
};

TEST_F(LogoRoadTest, ABandMadeByEmblemerIsStampedOverTheNadirOfTheSavedPanorama) {
  WriteFile(logos.File("compass.jpg"), LogoJpeg(kLogoSide, kLogoSide, CompassLogo));
  ConvertFirstLogoWithEmblemer(logos.File("band"));
  RgbPicture band;
  std::string error;
  ASSERT_TRUE(DecodeWithLibjpeg(ReadWholeFile(logos.File("band.jpg")), band, error)) << error;
  ASSERT_EQ(band.width, 3138);
  ASSERT_EQ(band.height, 322);
  ui::ResetUi();

  SettingsRecord record = WriteOffCentreSet(shots, saved, kShotHeight);
  record.RunAutoPosition = 1;
  StoreSettings(record);

  PressStart();
  OnMainWindow([](Window main) { Click(FindControl(main, kCmdOpenFisheyes)); });
  WithWindow("Load fisheye set", [](Window dialog) { Click(FindControl(dialog, kSetOpenButton)); });
  OnPaintedPositioningDialog([](Window dialog) {
    Click(FindControl(dialog, kPosStitchButton));
  });

  // Once stitched: "Add the Logo" with Ctrl+A; inside its dialog the band is picked and
  // applied. The dialog's title names the logo folder, the folder the stitcher started in.
  std::vector<uint32_t> stitched;
  When(
      [] {
        return MenuState(Shell.MainWindows[kMainWindow], kCmdSave) == 0 && Engine.BusyFlag == 0;
      },
      [&stitched] {
        ASSERT_EQ(Engine.PanoramaWidth, 2 * kShotHeight);
        ASSERT_EQ(Engine.PanoramaHeight, kShotHeight);
        stitched.assign(Engine.Panorama.FirstPixel(),
                        Engine.Panorama.FirstPixel() +
                            static_cast<size_t>(Engine.PanoramaWidth) * Engine.PanoramaHeight);
        PressKey(Shell.MainWindows[kMainWindow], 'A', FCONTROL);
      });
  When([] { return IsVisible(FindWindowByCaption("Add a logo:   " + Shell.LogoFolder)); },
       [] {
         const Window dialog = FindWindowByCaption("Add a logo:   " + Shell.LogoFolder);
         const Window list = FindControl(dialog, kLogoFileList);
         ASSERT_EQ(GetCount(list), 2);
         EXPECT_EQ(GetItemText(list, 0), "band.jpg");
         Pick(list, 0);
         EXPECT_EQ(Text(FindControl(dialog, kLogoSizeLabel)), "Size of Image : 3138x322");
         Click(FindControl(dialog, kLogoSelectButton));
       });
  // "Select Image" ends the dialog, then the band is scaled and stamped: done once the
  // command has returned.
  When(
      [] { return Logo.LogoSelected == 1 && Shell.LogoDialogRunning == 0 && Engine.BusyFlag == 0; },
      [] {
        EXPECT_FALSE(Logo.LogoStrip.empty());
        SaveScreenshot(Shell.MainWindows[kWorkViewWindow], "logo-road.png");
      });
  When([] { return Engine.BusyFlag == 0; },
       [this] {
         AnswerNextFileDialog(saved.File("pano.jpg"));
         PressKey(Shell.MainWindows[kMainWindow], 'S', FCONTROL);
       });
  When([this] { return Engine.BusyFlag == 0 && std::filesystem::exists(saved.File("pano.jpg")); },
       ExitStitcher);
  EXPECT_EQ(Run(), 0);
  ASSERT_FALSE(stitched.empty()) << "the set was stitched";

  RgbPicture pano;
  ASSERT_TRUE(DecodeWithLibjpeg(ReadWholeFile(saved.File("pano.jpg")), pano, error)) << error;
  const int W = 2 * kShotHeight, H = kShotHeight;
  ASSERT_EQ(pano.width, W);
  ASSERT_EQ(pano.height, H);

  // The band scaled uniformly about its middle to the panorama's width: s band pixels to
  // a panorama pixel, 322 / s rows high. A panorama pixel (x, y), y counted from the
  // bottom, shows the band's pixel at about (x s, y s) from the band's bottom left. Both
  // agree within 8 levels (measured: 5) from row 12 up; the rows below show the disc's
  // centre, where a few logo pixels spread over the whole band width and its colour turns
  // fastest, and the top rows meet the band's edge.
  const double s = 3138.0 / W;
  const int bandRows = static_cast<int>(322 / s);
  ASSERT_EQ(bandRows, 123);
  int compared = 0, differing = 0;
  for (int y = 12; y < bandRows - 3; y += 6) {
    for (int x = 4; x < W - 4; x += 37) {
      const int bx = std::clamp(static_cast<int>(std::lround(x * s)), 0, 3137);
      const int by = std::clamp(static_cast<int>(std::lround(y * s)), 0, 321);
      const uint32_t shown = PixelOf(pano, x, H - 1 - y);
      const uint32_t expected = PixelOf(band, bx, 321 - by);
      ++compared;
      if (!Near(shown, expected, 8)) {
        ++differing;
        ADD_FAILURE() << "panorama (" << x << ", " << y << " from the bottom) shows " << std::hex
                      << shown << ", the band " << expected;
        if (differing > 10) return;
      }
    }
  }
  EXPECT_GT(compared, 500);

  // Above the band the saved panorama is the stitched one, within the JPEG's errors
  // (measured: 10 levels at most).
  int far = 0, counted = 0;
  for (int y = bandRows + 3; y < H; y += 5) {
    for (int x = 0; x < W; x += 11) {
      const uint32_t shown = PixelOf(pano, x, H - 1 - y);
      far += !Near(shown, stitched[static_cast<size_t>(y) * W + x], 16);
      ++counted;
    }
  }
  EXPECT_EQ(far, 0) << far << " of " << counted << " pixels above the band changed";
}

}  // namespace
}  // namespace qvx::test
