// The viewer window under Xvfb: the frame on screen, keys, the timer, the drag, the close
// box, the busy state and the size menu, driven as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/pixel_image.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "shell/shell_state.h"
#include "shell/viewer.h"
#include "shell/viewer_window.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

using namespace qvx::ui::automation;

intptr_t Quiet(ui::Window, const ui::Message&) {
  return 0;
}

class ViewerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::InitUi()) << "the window tests run under xvfb-run";
    ui::ResetUi();
    ResetViewerState();
    saved_size_index_ = Settings.ViewerSizeIndex;

    // A panorama with detail everywhere, so that every turn changes the frame.
    ASSERT_TRUE(panorama_.Allocate(480, 240, 2, 1));
    PixelView v = panorama_.View();
    for (int r = 0; r < v.height; ++r) {
      for (int c = 0; c < v.width; ++c) {
        v.At(c, r) =
            static_cast<uint32_t>((c * 7 & 255) << 16 | (r * 5 & 255) << 8 | ((c + r) * 3 & 255));
      }
    }
    SetViewerSource(panorama_.FirstPixel(), 480, 240, 4 * 480);
    SetViewerStartValues();
    InitViewerConstants();
    BuildViewerTables();

    // The view windows as the main window creates them, the viewer shown.
    main_ =
        ui::CreateDialog({"QVX", 0, 0, 300, 30, ui::WS_CAPTION | ui::WS_SYSMENU}, ui::kNoWindow);
    const ui::Menu bar = ui::CreateMenu();
    const ui::Menu sizes = ui::CreateMenu();
    for (int i = 0; i < 6; ++i)
      ui::AppendMenu(sizes, ui::MF_STRING, 509 + i, "&Size");
    ui::AppendPopup(bar, sizes, "&Viewer window size");
    ui::SetMenu(main_, bar);
    ui::ShowModeless(main_, Quiet);
    work_ = ui::CreateDialog({"Main rect window", 98, 19, 200, 60, ui::WS_CAPTION | ui::WS_SYSMENU},
                             main_);
    ui::ShowModeless(work_, Quiet);
    viewer_ = ui::CreateDialog(
        {"[360] panoramic viewer", 98, 130, 267, 185, ui::WS_CAPTION | ui::WS_SYSMENU}, main_);
    Shell.MainWindows[kMainWindow] = main_;
    Shell.MainWindows[kWorkViewWindow] = work_;
    Shell.MainWindows[kViewerWindow] = viewer_;
    ui::ShowModeless(viewer_, PanoViewerProc);
    ui::SetTimer(viewer_, kViewerTimerId, kViewerTimerMs);
    // Mapped and painted once, as it is long before the user's first key.
    ASSERT_EQ(CaptureWindow(viewer_).width, ui::GetClientRect(viewer_).Width());
  }

  void TearDown() override {
    ui::ResetUi();
    ResetShellState();
    ResetViewerState();
    Settings.ViewerSizeIndex = saved_size_index_;
  }

  // Whether the window shows the frame buffer 1:1 from its top left corner (the buffer's
  // rows are bottom-up).
  ::testing::AssertionResult ShowsTheFrame() {
    const Capture capture = CaptureWindow(viewer_);
    const int w = Viewer.ViewerWidth, h = Viewer.ViewerHeight;
    if (capture.width < w || capture.height < h) {
      return ::testing::AssertionFailure() << "client " << capture.width << " x " << capture.height;
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t expected = Viewer.ViewerBuffer[(h - 1 - y) * w + x];
        if (capture.At(x, y) != expected) {
          return ::testing::AssertionFailure()
                 << "pixel " << x << ", " << y << " shows " << std::hex << capture.At(x, y)
                 << " for " << expected;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  ui::Message Key(uint32_t msg, int key) {
    ui::Message m;
    m.msg = msg;
    m.code = key;
    return m;
  }

  test::RecordingHost host_;
  PixelImage panorama_;
  ui::Window main_{}, work_{}, viewer_{};
  int saved_size_index_ = 4;
};

TEST_F(ViewerWindowTest, ShowsTheFrameOneToOne) {
  // The client area is the frame's 400 x 300 pixels (the template's dialog units give one
  // more each way), so no strip of background shows beside the frame.
  EXPECT_EQ(ui::GetClientRect(viewer_).Width(), 400);
  EXPECT_EQ(ui::GetClientRect(viewer_).Height(), 300);
  EXPECT_TRUE(ShowsTheFrame());
  EXPECT_NE(Viewer.ViewerBuffer[0], Viewer.ViewerBuffer[1]);
}

TEST_F(ViewerWindowTest, KeysTurnAndZoom) {
  PressKey(viewer_, ui::VK_RIGHT);  // down: turn and repaint; up: the turn stops
  EXPECT_EQ(Viewer.ViewerYaw, -89.25f);
  EXPECT_EQ(Viewer.ViewerMoving, 0);
  EXPECT_TRUE(ShowsTheFrame());

  // A held key repeats its key-down: one turn per repeat.
  for (int i = 0; i < 3; ++i)
    Send(viewer_, Key(ui::WM_KEYDOWN, ui::VK_DOWN));
  EXPECT_EQ(Viewer.ViewerPitch, 2.25f);
  Send(viewer_, Key(ui::WM_KEYUP, ui::VK_DOWN));
  EXPECT_EQ(Viewer.ViewerPitch, 2.25f);

  PressKey(viewer_, ui::VK_SHIFT);
  EXPECT_FLOAT_EQ(Viewer.ViewerFov, 65 / 1.02f);
  EXPECT_EQ(Viewer.ViewerZoomIn, 0);
  EXPECT_EQ(host_.calls.back(), "panel 3 4006 0.91");
  PressKey(viewer_, ui::VK_CONTROL);
  EXPECT_FLOAT_EQ(Viewer.ViewerFov, 65);
  EXPECT_EQ(host_.calls.back(), "panel 3 4006 0.93");
  EXPECT_TRUE(ShowsTheFrame());
}

TEST_F(ViewerWindowTest, HeldShiftAndCtrlKeepZooming) {
  // X11 repeats no modifier key; held down, Shift and Ctrl repeat at the keyboard's rate
  // all the same, one zoom step (one read-out) each, and stop when they come up.
  const auto zoomSteps = [this] {
    return std::count_if(host_.calls.begin(), host_.calls.end(),
                         [](const std::string& call) { return call.starts_with("panel 3 4006"); });
  };
  for (int key : {ui::VK_SHIFT, ui::VK_CONTROL}) {
    SCOPED_TRACE(key);
    const float before = Viewer.ViewerFov;
    const auto stepsBefore = zoomSteps();
    KeyDown(viewer_, key);
    EXPECT_TRUE(RunUntil([&] { return zoomSteps() >= stepsBefore + 3; }, 5000));
    KeyUp(viewer_, key);
    EXPECT_EQ(Viewer.ViewerFov < before, key == ui::VK_SHIFT);
    const auto held = zoomSteps();
    RunFor(300);
    EXPECT_EQ(zoomSteps(), held);
  }
}

TEST_F(ViewerWindowTest, TimerRepeatsAToolsPanelActionEvery80Ms) {
  Viewer.ViewerAction = kViewerActionLeft;  // the move button of Tools panel 3
  ASSERT_TRUE(RunUntil([] { return Viewer.ViewerTickCount >= 3; }, 3000));
  EXPECT_EQ(Viewer.ViewerYaw, -90.0f - 0.75f * Viewer.ViewerTickCount);
  EXPECT_TRUE(ShowsTheFrame());

  // The stop button.
  Viewer.ViewerAction = kViewerActionNone;
  ClearViewerMotionFlags();
  RepaintPanoViewer();
  const float yaw = Viewer.ViewerYaw;
  RunFor(250);
  EXPECT_EQ(Viewer.ViewerYaw, yaw);
  EXPECT_EQ(Viewer.ViewerTickCount, 0);
}

TEST_F(ViewerWindowTest, DragTurnsUntilItLeavesTheWindow) {
  MouseDown(viewer_, 200, 150);
  EXPECT_EQ(Viewer.ViewerDragState, 2);
  MouseMove(viewer_, 220, 140, ui::MK_LBUTTON);
  EXPECT_EQ(Viewer.ViewerAction, kViewerActionDrag);
  // 20 pixels right and 10 up of the press point: 1 degree right and 0.5 up per repaint.
  const float turns = Viewer.ViewerYaw + 90.0f;
  EXPECT_GE(turns, 1.0f);
  EXPECT_FLOAT_EQ(Viewer.ViewerPitch, -0.5f * turns);
  EXPECT_TRUE(ShowsTheFrame());

  // Out of the window with the button still down: the next repaint ends the drag.
  MouseMove(viewer_, 900, 140, ui::MK_LBUTTON);
  EXPECT_EQ(Viewer.ViewerDragState, 1);
  EXPECT_EQ(Viewer.ViewerMoving, 0);
  EXPECT_EQ(Viewer.ViewerAction, kViewerActionNone);
  const float yaw = Viewer.ViewerYaw;
  RunFor(250);
  EXPECT_EQ(Viewer.ViewerYaw, yaw);
  MouseUp(viewer_, 900, 140);
}

TEST_F(ViewerWindowTest, ReleaseEndsTheDrag) {
  MouseDown(viewer_, 200, 150);
  MouseMove(viewer_, 202, 150, ui::MK_LBUTTON);
  EXPECT_EQ(Viewer.ViewerAction, kViewerActionDrag);
  MouseUp(viewer_, 202, 150);
  EXPECT_EQ(Viewer.ViewerDragState, 1);
  EXPECT_EQ(Viewer.ViewerMoving, 0);
  EXPECT_EQ(Viewer.ViewerAction, kViewerActionNone);
  // The pointer moving on over the window turns nothing.
  const float yaw = Viewer.ViewerYaw;
  MouseMove(viewer_, 260, 150);
  RunFor(250);
  EXPECT_EQ(Viewer.ViewerYaw, yaw);
}

TEST_F(ViewerWindowTest, CloseBoxKeepsTheViewerAndFocusesTheWorkView) {
  Close(viewer_);
  EXPECT_TRUE(ui::IsWindow(viewer_));
  EXPECT_TRUE(IsVisible(viewer_));
  EXPECT_EQ(ui::GetActiveWindow(), work_);

  Engine.BusyFlag = 1;
  ui::SetFocus(viewer_);
  Close(viewer_);
  EXPECT_TRUE(ui::IsWindow(viewer_));
}

TEST_F(ViewerWindowTest, BusyIgnoresInputAndShowsTheHourglass) {
  MouseMove(viewer_, 100, 100);
  EXPECT_EQ(ui::GetCursor(), ui::LoadStandardCursor(ui::StandardCursor::SizeAll));

  Engine.BusyFlag = 1;
  MouseMove(viewer_, 120, 100);
  EXPECT_EQ(ui::GetCursor(), ui::LoadStandardCursor(ui::StandardCursor::Wait));
  PressKey(viewer_, ui::VK_LEFT);
  MouseDown(viewer_, 120, 100);
  MouseUp(viewer_, 120, 100);
  Viewer.ViewerAction = kViewerActionLeft;
  RunFor(250);
  EXPECT_EQ(Viewer.ViewerYaw, -90.0f);
  EXPECT_EQ(Viewer.ViewerTickCount, 0);
  EXPECT_EQ(Viewer.ViewerDragState, 1);
}

TEST_F(ViewerWindowTest, SizeMenuResizesTheWindowToTheFrame) {
  Settings.ViewerSizeIndex = 6;
  ApplyViewerSize();
  const ui::Rect client = ui::GetClientRect(viewer_);
  EXPECT_EQ(client.Width(), 640);
  EXPECT_EQ(client.Height(), 480);
  EXPECT_TRUE(ShowsTheFrame());
  for (int command = 509; command <= 514; ++command) {
    EXPECT_EQ(MenuState(main_, command) == static_cast<int>(ui::MF_CHECKED), command == 514)
        << command;
  }

  Settings.ViewerSizeIndex = 7;
  ApplyViewerSize();
  EXPECT_EQ(Viewer.ViewerWidth, 640);
  EXPECT_EQ(ui::GetClientRect(viewer_).Width(), 640);
  EXPECT_EQ(MenuState(main_, 514), static_cast<int>(ui::MF_CHECKED));

  Settings.ViewerSizeIndex = 1;
  ApplyViewerSize();
  EXPECT_EQ(ui::GetClientRect(viewer_).Width(), 300);
  EXPECT_EQ(ui::GetClientRect(viewer_).Height(), 224);
  EXPECT_TRUE(ShowsTheFrame());
}

}  // namespace
}  // namespace qvx
