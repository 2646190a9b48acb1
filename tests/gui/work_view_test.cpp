// The work view as a real window: what it paints (the panorama, the work-area marker and
// the seam-centre lines), its zoom read-out and scroll bars, panning with the left
// button, the right-button brush, the refused close and the cursors.
#include "shell/work_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/compose.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "shell/logo_strip.h"
#include "shell/shell_host.h"
#include "shell/shell_state.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

using namespace ui;
using namespace ui::automation;

constexpr uint32_t kGrey = 0x808080, kRed = 0xFF0000;
constexpr uint32_t kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0), kGreen = RGB(0, 255, 0);
constexpr uint32_t kViewBackground = RGB(180, 180, 160);
constexpr int kS = 300;  // panorama 600 x 300

class WorkViewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitUi()) << "the window tests run under xvfb-run";
    ResetUi();
    ResetShellState();
    ResetWorkViewState();
    ResetLogoState();
    ResetEngineState();
    Variant.FisheyeCount = 3;        // the three-fisheye geometry, also for the two-fisheye case
    Settings = BuiltInSettings("");  // the rectangles at their home positions
    ASSERT_TRUE(AllocateWorkImages(kS, kS));
    PixelView pano = Engine.Panorama.View();
    for (int r = 0; r < pano.height; ++r)
      for (int c = 0; c < pano.width; ++c)
        pano.At(c, r) = r == 0 ? kRed : kGrey;  // the bottom row red
    Engine.ClearLogicRadius = 15;
    InitPanoramaBitmapInfo();
    view = CreateWorkView();
  }
  void TearDown() override {
    ResetUi();
    ResetShellState();
    ResetEngineState();
    Variant.FisheyeCount = 3;
  }

  // The view as the main window makes it, without its owner.
  static Window CreateWorkView() {
    Window w = CreateDialog({"Main rect window", 98, 19, 576, 370,
                             WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                 WS_MAXIMIZEBOX | WS_HSCROLL | WS_VSCROLL},
                            kNoWindow);
    Shell.MainWindows[kWorkViewWindow] = w;
    SetColours(w, RGB(255, 255, 255), kViewBackground);
    ShowModeless(w, RectViewProc, true);
    return w;
  }

  void Zoom(float zoom) {
    WorkView.RectViewZoom = zoom;
    UpdateRectViewZoom(true);
  }

  // The colours met in column x from row y0 to row y1 (both included), or in row y from
  // column x0 to column x1.
  static std::vector<uint32_t> Column(const Capture& c, int x, int y0, int y1) {
    std::vector<uint32_t> colours;
    for (int y = y0; y <= y1; ++y)
      colours.push_back(c.At(x, y));
    return colours;
  }
  static std::vector<uint32_t> Row(const Capture& c, int y, int x0, int x1) {
    std::vector<uint32_t> colours;
    for (int x = x0; x <= x1; ++x)
      colours.push_back(c.At(x, y));
    return colours;
  }
  // A dash-dot line: only pen and gap colours, and both of them.
  static void ExpectDashDot(const std::vector<uint32_t>& line, uint32_t gap) {
    int pen = 0, gaps = 0;
    for (uint32_t colour : line) {
      pen += colour == kBlue;
      gaps += colour == gap;
    }
    EXPECT_GT(pen, 0);
    EXPECT_GT(gaps, 0);
    EXPECT_EQ(pen + gaps, static_cast<int>(line.size()));
  }

  Window view{};
};

TEST_F(WorkViewWindowTest, PaintsThePanoramaCentredWithMarkerAndSeamLines) {
  Zoom(1.0f);
  // Client 848 x 585: the 600 x 300 panorama at x0 124, y0 142; the middle row 292.
  // Rect3X 50, Rect2X 250, HalfSize 150, Rect1LeftHalfX 450.
  Capture c = CaptureWindow(view);
  ASSERT_EQ(c.width, 848);
  ASSERT_EQ(c.height, 585);
  EXPECT_EQ(c.At(130, 150), kGrey);
  EXPECT_EQ(c.At(130, 441), kRed) << "the bottom row of the panorama is drawn at the bottom";
  EXPECT_EQ(c.At(130, 442), kViewBackground);
  EXPECT_EQ(c.At(120, 150), kViewBackground);

  // Rectangle 1: its edges at 273 and 573, joined to the panorama's edges at 124 and 723.
  ExpectDashDot(Column(c, 273, 252, 331), kYellow);
  ExpectDashDot(Column(c, 573, 252, 331), kYellow);
  ExpectDashDot(Row(c, 292, 125, 272), kYellow);
  ExpectDashDot(Row(c, 292, 574, 722), kYellow);
  EXPECT_EQ(c.At(273, 250), kGrey);
  EXPECT_EQ(c.At(400, 292), kGrey);
  // The seam centres: (174 + 273) / 2, (474 + 374) / 2, (674 + 573) / 2.
  for (int x : {223, 424, 623})
    ExpectDashDot(Column(c, x, 212, 371), kGreen);

  Shell.SeamLinesHidden = 8;
  Engine.WorkArea = kWorkAreaRect2;
  RefreshPanoramaView();
  c = CaptureWindow(view);
  for (int x : {223, 424, 623})
    EXPECT_EQ(c.At(x, 215), kGrey) << "no seam line at " << x;
  EXPECT_EQ(c.At(273, 292), kGrey) << "the marker of rectangle 1 is gone";
  ExpectDashDot(Column(c, 374, 252, 331), kYellow);
  ExpectDashDot(Column(c, 674, 252, 331), kYellow);
  ExpectDashDot(Row(c, 292, 375, 673), kYellow);

  Engine.WorkArea = kWorkAreaRect3;
  RefreshPanoramaView();
  c = CaptureWindow(view);
  ExpectDashDot(Column(c, 174, 252, 331), kYellow);
  ExpectDashDot(Column(c, 474, 252, 331), kYellow);
  EXPECT_EQ(c.At(674, 300), kGrey);
}

TEST_F(WorkViewWindowTest, TwoFisheyeBuildDrawsTwoSeamLinesAndNoThirdMarker) {
  Variant.FisheyeCount = 2;
  Engine.WorkArea = kWorkAreaRect3;
  Zoom(1.0f);
  // The same geometry as above: the seams between rectangle 1 and rectangle 2 at
  // (374 + 273) / 2 and (674 + 573) / 2.
  const Capture c = CaptureWindow(view);
  ExpectDashDot(Column(c, 323, 212, 371), kGreen);
  ExpectDashDot(Column(c, 623, 212, 371), kGreen);
  for (int x : {223, 424, 174, 474})
    EXPECT_EQ(c.At(x, 300), kGrey) << x;
}

TEST_F(WorkViewWindowTest, ResizingClampsTheZoomAndShowsItInTheToolsPanel) {
  Window panel = CreateDialog({"tools", 0, 0, 100, 100, WS_CAPTION}, kNoWindow);
  CreateControl(panel, {ControlClass::Static, kZoomReadout, "", 5, 5, 40, 10, SS_SUNKEN, 0});
  Shell.ToolsPanels[kWorkViewPanel] = panel;
  WorkView.RectViewZoom = 0.1f;
  // 600 / 400 rounds to 2: the zoom keeps to 0.5 .. 4.
  SetWindowPos(view, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(WorkView.RectViewZoom, 0.5f);
  EXPECT_EQ(WorkView.ViewScrollMaxX, 800);
  EXPECT_EQ(WorkView.ViewScrollMaxY, 300);
  EXPECT_EQ(Text(FindControl(panel, kZoomReadout)), "0.50");
}

TEST_F(WorkViewWindowTest, ScrollBarsStepByLineAndPageAndStayInRange) {
  Zoom(0.5f);  // 1200 x 600 on 848 x 585: maxima 352 and 15
  struct Step {
    int bar, code, pos, x, y;
  };
  const Step steps[] = {
      {SB_HORZ, SB_LINEDOWN, 0, 1, 0},       {SB_HORZ, SB_PAGEDOWN, 0, 11, 0},
      {SB_HORZ, SB_THUMBTRACK, 300, 300, 0}, {SB_HORZ, SB_PAGEDOWN, 0, 310, 0},
      {SB_HORZ, SB_THUMBTRACK, 352, 352, 0}, {SB_HORZ, SB_LINEDOWN, 0, 352, 0},
      {SB_HORZ, SB_LINEUP, 0, 351, 0},       {SB_VERT, SB_PAGEDOWN, 0, 351, 10},
      {SB_VERT, SB_PAGEDOWN, 0, 351, 15},    {SB_VERT, SB_PAGEUP, 0, 351, 5},
      {SB_VERT, SB_LINEUP, 0, 351, 4},       {SB_VERT, SB_ENDSCROLL, 0, 351, 4},
      {SB_VERT, SB_PAGEUP, 0, 351, 0},       {SB_VERT, SB_LINEUP, 0, 351, 0},
  };
  for (const Step& s : steps) {
    ScrollRequest(view, s.bar, s.code, s.pos);
    EXPECT_EQ(WorkView.ViewScrollX, s.x) << "code " << s.code;
    EXPECT_EQ(WorkView.ViewScrollY, s.y) << "code " << s.code;
  }
  EXPECT_EQ(GetScrollPos(view, SB_HORZ), 351);

  // The picture follows: panorama columns from 351 x 0.5 on start at the left edge.
  for (int row = 1; row <= kS; ++row)
    for (int col = 176; col <= 200; ++col)
      Engine.Panorama.At(col, row) = kRed;
  RefreshPanoramaView();
  const Capture c = CaptureWindow(view);
  EXPECT_EQ(c.At(10, 100), kRed);
  EXPECT_EQ(c.At(70, 100), kGrey);

  Engine.BusyFlag = 1;
  ScrollRequest(view, SB_HORZ, SB_LINEUP);
  EXPECT_EQ(WorkView.ViewScrollX, 351) << "the scroll bars are ignored while busy";
}

TEST_F(WorkViewWindowTest, LeftDragPansAtAFifthOfTheMouseSpeed) {
  Zoom(0.5f);
  WorkView.ViewScrollX = 100;
  WorkView.ViewScrollY = 10;
  MouseDown(view, 400, 300);
  MouseMove(view, 450, 300, MK_LBUTTON);
  EXPECT_EQ(WorkView.ViewScrollX, 90);
  for (int x = 451; x <= 455; ++x)
    MouseMove(view, x, 300, MK_LBUTTON);
  EXPECT_EQ(WorkView.ViewScrollX, 90) << "steps of a fifth of a pixel are rounded away";
  MouseMove(view, 455, 280, MK_LBUTTON);
  EXPECT_EQ(WorkView.ViewScrollY, 14);
  MouseMove(view, 455, 200, MK_LBUTTON);
  EXPECT_EQ(WorkView.ViewScrollY, 15) << "clamped to the range";
  MouseUp(view, 455, 200);
  EXPECT_EQ(GetScrollPos(view, SB_HORZ), 90);
}

TEST_F(WorkViewWindowTest, RightButtonPaintsTheMaskOnlyWithClearLogicOn) {
  Zoom(0.5f);
  auto cell = [](int px, int py) { return Engine.ImpositionMask.At(px, kS - py); };
  MouseDown(view, 400, 300, true);
  MouseUp(view, 400, 300, true);
  EXPECT_EQ(cell(200, 150), 0u) << "Clear Logic is off";

  Engine.ClearLogicOn = 1;
  MouseDown(view, 400, 300, true);  // panorama (200, 150)
  EXPECT_NE(cell(200, 150), 0u);
  EXPECT_EQ(cell(240, 150), 0u);
  MouseMove(view, 480, 300, MK_RBUTTON);  // panorama (240, 150)
  EXPECT_NE(cell(240, 150), 0u);
  MouseUp(view, 480, 300, true);

  Engine.ImpositionMask.Clear();
  Zoom(1.0f);  // the whole width shows: no painting
  MouseDown(view, 400, 300, true);
  MouseUp(view, 400, 300, true);
  for (size_t i = 0; i < Engine.ImpositionMask.CellCount(); ++i)
    ASSERT_EQ(Engine.ImpositionMask.FirstPixel()[i], 0u);
}

TEST_F(WorkViewWindowTest, CloseBoxIsRefused) {
  Close(view);
  EXPECT_TRUE(IsWindow(view));
  EXPECT_TRUE(IsWindowVisible(view));
}

TEST_F(WorkViewWindowTest, CursorShowsThePenInsideTheViewWhileClearLogicIsOn) {
  Shell.Cursors.Edit = LoadCursorResource("edit");
  Shell.Cursors.Edit1 = LoadCursorResource("edit1");
  Shell.Cursors.Edit2 = LoadCursorResource("edit2");
  Shell.Cursors.Edit3 = LoadCursorResource("edit3");
  Shell.Cursors.Clear = LoadCursorResource("clear");
  const Cursor pens[5] = {Shell.Cursors.Edit, Shell.Cursors.Edit1, Shell.Cursors.Edit2,
                          Shell.Cursors.Edit3, Shell.Cursors.Clear};
  const Cursor arrow = LoadStandardCursor(StandardCursor::Arrow);
  ASSERT_NE(pens[0], Cursor{});

  MouseMove(view, 400, 300);
  EXPECT_EQ(GetCursor(), arrow) << "Clear Logic is off";
  Engine.ClearLogicOn = 1;
  for (int pen = 0; pen <= 4; ++pen) {
    Engine.ImpositionPenMode = pen;
    MouseMove(view, 400, 300 + pen);
    EXPECT_EQ(GetCursor(), pens[pen]) << "pen " << pen;
  }
  // 12 client rows below the 20-pixel caption band are 32 below the window's top.
  MouseMove(view, 400, 12);
  EXPECT_EQ(GetCursor(), arrow);
  MouseMove(view, 400, 13);
  EXPECT_EQ(GetCursor(), pens[4]);
  Engine.BusyFlag = 1;
  MouseMove(view, 400, 300);
  EXPECT_EQ(GetCursor(), LoadStandardCursor(StandardCursor::Wait));
}

TEST_F(WorkViewWindowTest, FocusShowsTheAreaPositionOfTheViewsPanel) {
  test::RecordingHost host;
  SetFocus(view);
  RunFor(20);
  EXPECT_EQ(host.Count("area position 2"), 1);
}

TEST_F(WorkViewWindowTest, FitPanoramaToWindowFillsTheViewWidth) {
  FitPanoramaToWindow();
  EXPECT_EQ(WorkView.RectViewZoom, 600.0f / 848.0f);
  EXPECT_EQ(WorkView.ViewScrollMaxX, 0);
  const Capture c = CaptureWindow(view);
  EXPECT_EQ(c.At(0, 250), kGrey);
  EXPECT_EQ(c.At(847, 250), kGrey);
}

// A landscape around the whole panorama (width w, height h; y from the bottom): sky,
// hills and ground, so that the rectangles placed from it line up.
uint32_t Landscape(int x, int y, int w, int h) {
  const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
  const double pi = 3.14159265358979;
  const double hills = 0.38 + 0.06 * std::sin(u * 6 * pi) + 0.03 * std::sin(u * 22 * pi + 1);
  auto rgb = [](double r, double g, double b) {
    return RGB(std::clamp(static_cast<int>(r), 0, 255), std::clamp(static_cast<int>(g), 0, 255),
               std::clamp(static_cast<int>(b), 0, 255));
  };
  if (v > hills) {
    const double t = (v - hills) / (1 - hills);
    return rgb(170 - 120 * t, 200 - 110 * t, 240 - 60 * t);
  }
  if (v > 0.3) return rgb(70, 110 + 40 * std::sin(u * 90), 60);
  return rgb(120 + 130 * v, 100 + 100 * v, 70 + 30 * v);
}

TEST_F(WorkViewWindowTest, ComposeStampsTheLogoAndRepaintsTheViewThroughTheShellHost) {
  ShellHost shellHost;
  SetHost(&shellHost);
  const int W = Engine.PanoramaWidth, H = Engine.PanoramaHeight, half = Engine.HalfSize;
  // Each rectangle cut from the landscape where it is placed; rectangles 2 and 3 a little
  // brighter and darker, as shots of a set are.
  const int first[3] = {0, Engine.Rect2X - 1, Engine.Rect3X - 1};
  const int shade[3] = {0, 12, -10};
  for (int k = 0; k < 3; ++k) {
    for (int r = 1; r <= kS; ++r) {
      for (int c = 1; c <= kS; ++c) {
        const int x = k == 0 ? (c <= half ? Engine.Rect1LeftHalfX + c : c - half) : first[k] + c;
        const uint32_t p = Landscape((x - 1 + W) % W, std::min(r + (k == 0 ? 0 : 1), H), W, H);
        auto channel = [&](int shift) {
          return std::clamp(static_cast<int>(p >> shift & 0xFF) + shade[k], 0, 255);
        };
        WorkRectOf(k + 1).At(c, r) = RGB(channel(16), channel(8), channel(0));
      }
    }
  }
  Logo.LogoStrip.assign(static_cast<size_t>(W) * 4 * 10, 0xFF);  // ten white rows
  Logo.StripPanoramaWidth = W;
  Logo.StripPanoramaHeight = H;
  Engine.WorkArea = kWorkAreaRect2;
  FitPanoramaToWindow();
  ComposePanorama();
  SetHost(nullptr);

  EXPECT_EQ(Engine.Panorama.At(W / 2, 1) & 0xFFFFFF, 0xFFFFFFu);
  // Fitted: 848 x 424 screen pixels from row 80; the ten stamped rows are its last 14.
  const Capture c = CaptureWindow(view);
  EXPECT_EQ(c.At(424, 500), 0xFFFFFFu);
  EXPECT_NE(c.At(424, 480), 0xFFFFFFu) << "ground above the logo";
  EXPECT_EQ(c.At(424, 79), kViewBackground);
}

}  // namespace
}  // namespace qvx
