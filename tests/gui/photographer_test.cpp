// A photographer's session from start to saved files, through the program's own windows:
// "Start", a set of three rendered fisheye shots opened from the set dialog, the circle
// accepted in the positioning dialog, the automatic stitch, the panorama in the work
// view, the viewer turned with a held arrow key, a Clear Logic dab over a seam, and the
// panorama saved as JPEG and as BMP through the save dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/pixel_image.h"
#include "base/rounding.h"
#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/set_dialog.h"
#include "shell/shell_state.h"
#include "shell/viewer.h"
#include "shell/work_view.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/libjpeg_decode.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;
using Clock = std::chrono::steady_clock;

// 800 x 600 shots: S = 600 and a 1200 x 600 panorama.
constexpr int kShotHeight = 600;
constexpr const char* kSetCaption = "Load fisheye set";

struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb Add(Rgb sum, uint32_t cell) {
  return {sum.r + (cell >> 16 & 255), sum.g + (cell >> 8 & 255), sum.b + (cell & 255)};
}

Rgb Divide(Rgb sum, int count) {
  return {sum.r / count, sum.g / count, sum.b / count};
}

double LargestChannelDifference(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The mean colour of an n x n block of a capture, from (x, y) on.
Rgb MeanOfCapture(const Capture& c, int x, int y, int n) {
  Rgb sum;
  for (int j = y; j < y + n; ++j)
    for (int i = x; i < x + n; ++i)
      sum = Add(sum, c.At(i, j));
  return Divide(sum, n * n);
}

// The mean colour of the panorama's pixels whose centres lie in columns [left, right) and
// rows [top, bottom), both 0-based and counted in pixels, rows from the top.
Rgb MeanOfPanorama(double left, double right, double top, double bottom) {
  const PixelImage& pano = Engine.Panorama;
  const int H = pano.Height();
  Rgb sum;
  int count = 0;
  for (int row = static_cast<int>(std::ceil(top - 0.5)); row + 0.5 < bottom; ++row) {
    for (int col = static_cast<int>(std::ceil(left - 0.5)); col + 0.5 < right; ++col) {
      sum = Add(sum, pano.FirstPixel()[static_cast<size_t>(H - 1 - row) * pano.Width() + col]);
      ++count;
    }
  }
  return Divide(sum, count);
}

std::vector<uint32_t> Cells(const PixelImage& image) {
  return std::vector<uint32_t>(
      image.FirstPixel(), image.FirstPixel() + static_cast<size_t>(image.Width()) * image.Height());
}

// Whether the viewer window shows its frame buffer 1:1 from its top left corner (the
// buffer's rows are bottom-up).
bool ViewerShowsItsFrame(const Capture& c) {
  const int w = Viewer.ViewerWidth, h = Viewer.ViewerHeight;
  if (c.width < w || c.height < h) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (c.At(x, y) != Viewer.ViewerBuffer[static_cast<size_t>(h - 1 - y) * w + x]) return false;
  return true;
}

// What the session carries from one step to the next.
struct Session {
  Window main{}, work{}, viewer{};
  Capture viewerBefore;
  Clock::time_point lastKey;
  int arrowPresses = 0;
  std::vector<uint32_t> maskBefore, panoramaBefore;
};

TEST_F(StitcherTest, APhotographerStitchesASetTurnsTheViewerPaintsASeamAndSaves) {
  ScratchFolder shots, saved;
  // The circle sits off the middle of the frame, as a lens on an adapter puts it, where
  // the detection's margins find it in so small a frame; the lens squeezes the vertical as
  // the built-in distances assume.
  const FisheyeLens lens = OffCentreLens(kShotHeight, BuiltInSettings("").DistanceVert);
  const PixelImage pattern = MakeEquirectPattern(2 * kShotHeight);
  const std::vector<std::string> set =
      WriteFisheyeSet(shots.Path(), "img", pattern, lens, 3, ShotFormat::Jpeg);
  ASSERT_EQ(set.size(), 3u);
  // The photographer's settings file: the shots' folder, the save folder, and auto-lock on
  // (the square goes onto the detected circle, wherever the built-in position is). Sounds
  // off, so that the waiting sounds of the stitch and the exit do not hold the test.
  SettingsRecord record = BuiltInSettings(program.Path());
  SetSettingsText(record.LoadDir, shots.Path());
  SetSettingsText(record.SaveDir, saved.Path());
  record.RunAutoPosition = 1;
  record.SoundOff = 1;
  StoreSettings(record);
  Session session;

  PressStart();
  OnMainWindow([&session](Window main) {
    session.main = main;
    Click(FindControl(main, kCmdOpenFisheyes));  // the toolbar's "Open Fisheyes"
  });
  WithWindow(kSetCaption, [](Window dialog) {
    EXPECT_EQ(SelectedText(FindControl(dialog, kSetFileList)), "img_0001.jpg");
    EXPECT_EQ(Text(FindControl(dialog, kSetSizeLabel)), "Size of Fisheye: 800x600");
    EXPECT_EQ(Text(FindControl(dialog, SetNameBoxId(2))), " img_0002.jpg");
    EXPECT_EQ(Text(FindControl(dialog, SetNameBoxId(3))), " img_0003.jpg");
    Click(FindControl(dialog, kSetOpenButton));
  });
  OnPaintedPositioningDialog([](Window dialog) {
    EXPECT_EQ(Text(FindControl(dialog, kPosAutoLockLabel)), "Auto Lock=On");
    SaveScreenshot(dialog, "positioning-dialog.png");
    Click(FindControl(dialog, kPosStitchButton));
  });

  // The automatic stitch has run once "Save" is available and the program is not busy.
  When(
      [] {
        return MenuState(Shell.MainWindows[kMainWindow], kCmdSave) == 0 && Engine.BusyFlag == 0;
      },
      [&session, &set, &pattern] {
        session.work = Shell.MainWindows[kWorkViewWindow];
        session.viewer = Shell.MainWindows[kViewerWindow];
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(Engine.SetFileNames[k], set[k]);
        ASSERT_EQ(Engine.FisheyeSize, kShotHeight);
        ASSERT_EQ(Engine.PanoramaWidth, 2 * kShotHeight);
        ASSERT_EQ(Engine.PanoramaHeight, kShotHeight);
        EXPECT_EQ(Text(FindControl(session.main, kFisheyeSizeLabel)),
                  " Size of fisheye:800 x 600 pixel");

        // The stitched panorama is the pattern the shots were rendered from (24 dB in
        // the band between 60 degrees north and south, as the windowless road gives it).
        EXPECT_GE(BandPsnr(Engine.Panorama, pattern, 100, 499), 23.0);

        // The work view shows the whole panorama fitted to its width. Blocks of 8 x 8
        // screen pixels, clear of the seam-centre lines and the work-area marker around
        // the middle row, hold the mean colour of the panorama pixels whose centres they
        // cover: the halftone stretch averages areas, so the means agree within 3 levels
        // (measured: below 1; a picture 4 panorama pixels off misses by 2 to 13).
        const Capture view = CaptureWindow(session.work);
        SaveScreenshot(session.work, "work-view.png");
        const int W = Engine.PanoramaWidth, H = Engine.PanoramaHeight;
        ASSERT_FLOAT_EQ(WorkView.RectViewZoom, static_cast<float>(W) / view.width);
        const double zoom = WorkView.RectViewZoom;
        const int dh = RoundToInt(static_cast<long double>(H) * (1.0f / WorkView.RectViewZoom));
        const int y0 = (view.height - dh) / 2;
        constexpr int kBlock = 8;
        for (double u : {0.05, 0.3, 0.5, 0.7, 0.93}) {
          for (double v : {0.2, 0.8}) {
            const int x = static_cast<int>(u * view.width), y = y0 + static_cast<int>(v * dh);
            const Rgb expected = MeanOfPanorama(x * zoom, (x + kBlock) * zoom, (y - y0) * zoom,
                                                (y - y0 + kBlock) * zoom);
            EXPECT_LE(LargestChannelDifference(MeanOfCapture(view, x, y, kBlock), expected), 3.0)
                << "block at " << x << ", " << y;
          }
        }

        // "[360] pano" on the work view's tools panel shows the viewer and focuses it.
        Click(FindControl(Shell.ToolsPanels[kWorkViewWindow], 3016));
        EXPECT_TRUE(IsVisible(session.viewer));
        session.viewerBefore = CaptureWindow(session.viewer);
        EXPECT_TRUE(ViewerShowsItsFrame(session.viewerBefore));
        // Yaw -90 looks at the column a quarter of the width from the left, the horizon
        // in the middle of the frame. The frame magnifies about 1.64 times at the start's
        // field of view, so its 9 x 9 block there shows a 5 x 5 block of the panorama
        // (one column right, as the renderer blends each pixel with its right and upper
        // neighbours), within 3 levels (measured: below 1; one pixel off misses by 4 to 11).
        EXPECT_EQ(Viewer.ViewerYaw, -90.0f);
        const Rgb centre = MeanOfCapture(session.viewerBefore, Viewer.ViewerWidth / 2 - 6,
                                         Viewer.ViewerHeight / 2 - 5, 9);
        EXPECT_LE(LargestChannelDifference(centre, MeanOfPanorama(W / 4.0 - 1.5, W / 4.0 + 3.5,
                                                                  H / 2.0 - 2.5, H / 2.0 + 2.5)),
                  3.0);
        // The whole program: its windows and the viewer's tools panel, the one now shown.
        SaveScreenshot(
            {session.main, session.work, session.viewer, Shell.ToolsPanels[kViewerWindow]},
            "stitched.png");

        // The right arrow held down: the key goes down, the keyboard repeats it while the
        // viewer's timer ticks, and it comes up.
        KeyDown(session.viewer, VK_RIGHT);
        session.arrowPresses = 1;
        session.lastKey = Clock::now();
      });
  // Each of the next steps waits for the one before it and for two ticks of the timer.
  auto afterPresses = [&session](int presses) {
    return [&session, presses] {
      return session.arrowPresses == presses &&
             Clock::now() - session.lastKey > std::chrono::milliseconds(170);
    };
  };
  for (int repeat = 1; repeat <= 2; ++repeat) {
    When(afterPresses(repeat), [&session] {
      KeyDown(session.viewer, VK_RIGHT);
      ++session.arrowPresses;
      session.lastKey = Clock::now();
    });
  }
  When(afterPresses(3), [&session] {
    KeyUp(session.viewer, VK_RIGHT);
    // Every key-down turned the view by 0.75 degree; the timer ticks in between
    // (no tools-panel action is on) and the key-up did not.
    EXPECT_EQ(Viewer.ViewerYaw, -90.0f + 0.75f * session.arrowPresses);
    EXPECT_EQ(Viewer.ViewerMoving, 0);
    const Capture turned = CaptureWindow(session.viewer);
    EXPECT_TRUE(ViewerShowsItsFrame(turned));
    ASSERT_EQ(turned.pixels.size(), session.viewerBefore.pixels.size());
    size_t changed = 0;
    for (size_t i = 0; i < turned.pixels.size(); ++i)
      changed += turned.pixels[i] != session.viewerBefore.pixels[i];
    EXPECT_GT(changed, turned.pixels.size() / 2) << "the frame turned";
    SaveScreenshot(session.viewer, "viewer.png");
  });
  When([] { return true; },
       [&session] {
         // A Clear Logic stroke down the middle seam: Clear Logic switched on, the
         // standard pen and the panel's brush radius 15, then a right-button drag in the
         // work view.
         const Window panel = Shell.ToolsPanels[kWorkViewWindow];
         Click(FindControl(panel, 4008));
         Click(FindControl(panel, 3030));
         EXPECT_EQ(Engine.ClearLogicOn, 1);
         EXPECT_EQ(Engine.ImpositionPenMode, 0);
         EXPECT_EQ(Engine.ClearLogicRadius, 15);
         session.maskBefore = Cells(Engine.ImpositionMask);
         session.panoramaBefore = Cells(Engine.Panorama);
         const int S = Engine.FisheyeSize, H = Engine.PanoramaHeight;
         const int R = 2 * Engine.ClearLogicRadius;
         const int zoneFirst = Engine.Rect2X + 1, zoneLast = S + Engine.Rect3X;  // columns
         const Rect client = GetClientRect(session.work);
         const double zoom = WorkView.RectViewZoom;
         const int dh = static_cast<int>(std::lround(H / zoom));
         const int mx = static_cast<int>(std::lround((zoneFirst + zoneLast) / 2.0 / zoom));
         const int myFirst = (client.Height() - dh) / 2 + dh / 2 - 40, myLast = myFirst + 80;
         int rowLow = H, rowHigh = 1, colLow = Engine.PanoramaWidth, colHigh = 1;
         for (int my = myFirst; my <= myLast; my += 8) {
           const PanoramaPoint p = MapMouseToPanorama(mx, my, client.Width(), client.Height());
           rowLow = std::min(rowLow, H - p.py - R);
           rowHigh = std::max(rowHigh, H - p.py + R);
           colLow = std::min(colLow, p.px - R);
           colHigh = std::max(colHigh, p.px + R);
           if (my == myFirst)
             MouseDown(session.work, mx, my, true);
           else
             MouseMove(session.work, mx, my, MK_RBUTTON);
         }
         MouseUp(session.work, mx, myLast, true);
         ASSERT_GE(colLow, zoneFirst);
         ASSERT_LE(colHigh, zoneLast);

         // Mask cells changed only under the brush; panorama pixels only in the middle
         // seam's zone, in the rows the strokes re-blended.
         const std::vector<uint32_t> mask = Cells(Engine.ImpositionMask);
         const std::vector<uint32_t> pano = Cells(Engine.Panorama);
         const int W = Engine.PanoramaWidth;
         int maskChanged = 0, panoChanged = 0, strayMask = 0, strayPano = 0;
         for (int row = 1; row <= H; ++row) {
           for (int col = 1; col <= W; ++col) {
             const size_t i = static_cast<size_t>(row - 1) * W + col - 1;
             if (mask[i] != session.maskBefore[i]) {
               ++maskChanged;
               strayMask += row < rowLow || row > rowHigh || col < colLow || col > colHigh;
             }
             if (pano[i] != session.panoramaBefore[i]) {
               ++panoChanged;
               strayPano += row < rowLow || row > rowHigh || col < zoneFirst || col > zoneLast;
             }
           }
         }
         EXPECT_GT(maskChanged, 0);
         EXPECT_GT(panoChanged, 0);
         EXPECT_EQ(strayMask, 0) << "mask cells changed outside the brush's reach";
         EXPECT_EQ(strayPano, 0) << "pixels changed outside the middle seam's zone";
       });
  When([] { return true; },
       [&session, &saved] {
         // "Save" with Ctrl+S, answered with a JPEG name.
         AnswerNextFileDialog(saved.File("pano.jpg"));
         PressKey(session.main, 'S', FCONTROL);
       });
  When([&saved] { return Engine.BusyFlag == 0 && std::filesystem::exists(saved.File("pano.jpg")); },
       [&session, &saved] {
         ASSERT_EQ(FileDialogsShown().size(), 1u);
         EXPECT_EQ(FileDialogsShown()[0].title, "Save OV frame");
         EXPECT_EQ(FileDialogsShown()[0].initialFolder, saved.Path());
         EXPECT_TRUE(FileDialogsShown()[0].save);
         RgbPicture jpeg;
         std::string error;
         ASSERT_TRUE(DecodeWithLibjpeg(ReadWholeFile(saved.File("pano.jpg")), jpeg, error))
             << error;
         EXPECT_EQ(jpeg.width, Engine.PanoramaWidth);
         EXPECT_EQ(jpeg.height, Engine.PanoramaHeight);
         // Quality 95 from the built-in settings: measured 44.5 dB.
         EXPECT_GT(Psnr(jpeg, Engine.Panorama.FirstPixel(), jpeg.width, jpeg.height), 35.0);

         // "&Save" from the File menu, answered with a BMP name.
         AnswerNextFileDialog(saved.File("pano.bmp"));
         EXPECT_TRUE(ChooseMenu(session.main, kCmdSave));
         ASSERT_TRUE(DecodePictureFile(saved.File("pano.bmp")));
         ASSERT_EQ(Decoded.DecodedWidth, Engine.PanoramaWidth);
         ASSERT_EQ(Decoded.DecodedHeight, Engine.PanoramaHeight);
         const std::vector<uint32_t> pano = Cells(Engine.Panorama);
         const uint32_t* bmp = Decoded.DecodedPicture.FirstPixel();
         size_t differing = 0;
         for (size_t i = 0; i < pano.size(); ++i)
           differing += (bmp[i] & 0xFFFFFF) != (pano[i] & 0xFFFFFF);
         EXPECT_EQ(differing, 0u) << "the BMP holds the panorama's pixels";
       });
  When([] { return true; }, ExitStitcher);
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace qvx::test
