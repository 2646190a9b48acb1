/*
 * Turns the viewer window's messages into calls of the motion functions, whose boolean result says
 * whether a repaint is due. RepaintPanoViewer then forces WM_PAINT, which leads through
 * UpdateViewer to PrepareViewerFrame and the copy of ViewerBuffer to the canvas. While
 * Engine.BusyFlag is 1, timer, key and mouse input is dropped, but painting goes on.
 */
#include "shell/viewer_window.h"

#include "engine/settings_record.h"
#include "engine/state.h"
#include "shell/shell_state.h"
#include "shell/viewer.h"

namespace qvx {
namespace {

// The caption band at the top of the window's screen rectangle.
constexpr int kCaptionHeight = 20;

// Half-open test: the right and bottom edges count as outside.
bool Contains(const ui::Rect& r, ui::Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The result 1 means the cursor has been set here; 0 leaves it to the default handling, as over
// the caption band.
intptr_t OnSetCursor(ui::Window window) {
  if (Engine.BusyFlag == 1) {
    ui::SetCursor(ui::LoadStandardCursor(ui::StandardCursor::Wait));
    return 1;
  }
  ui::Rect body = ui::GetWindowRect(window);
  body.top += kCaptionHeight;
  if (!Contains(body, ui::GetCursorPos())) return 0;
  ui::SetCursor(ui::LoadStandardCursor(ui::StandardCursor::SizeAll));
  return 1;
}

}  // namespace

intptr_t PanoViewerProc(ui::Window window, const ui::Message& m) {
  const bool busy = Engine.BusyFlag == 1;
  bool repaint = false;
  switch (m.msg) {
    case ui::WM_INITDIALOG:
      // The template's 267 x 185 dialog units come to 401 x 301 pixels: the client area
      // takes the frame's size, so that no strip of background shows beside the frame.
      ui::SetWindowPos(window, 0, 0, Viewer.ViewerWidth, Viewer.ViewerHeight,
                       ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
      return 0;
    case ui::WM_SETCURSOR:
      return OnSetCursor(window);
    case ui::WM_SYSCOMMAND:
      if (m.code != ui::SC_CLOSE) return 0;
      // Never closed, busy or not; when not busy the work view takes the focus.
      if (!busy) ui::SetFocus(Shell.MainWindows[kWorkViewWindow]);
      // A non-zero result marks the command as handled, so the default close does not follow.
      return -1;
    case ui::WM_PAINT:
      UpdateViewer(*m.canvas, window);
      return 1;
    case ui::WM_TIMER:
      if (busy || m.id != kViewerTimerId) return 0;
      repaint = ViewerTimerTick();
      break;
    case ui::WM_KEYDOWN:
      if (busy) return 0;
      repaint = ViewerKeyDown(m.code);
      break;
    case ui::WM_KEYUP:
      if (busy) return 0;
      repaint = ViewerKeyUp(m.code);
      break;
    case ui::WM_MOUSEMOVE:
      if (busy) return 0;
      // Repaints here rather than through `repaint`, so that the new frame is drawn before
      // PumpMessage runs.
      if (ViewerMouseMove(m.x, m.y, static_cast<int>(m.keys))) RepaintPanoViewer();
      ui::PumpMessage();
      return 0;
    case ui::WM_LBUTTONDOWN:
      if (busy) return 0;
      repaint = ViewerLeftButtonDown(m.x, m.y);
      break;
    case ui::WM_LBUTTONUP:
      if (busy) return 0;
      repaint = ViewerLeftButtonUp();
      break;
    default:
      return 0;
  }
  if (repaint) RepaintPanoViewer();
  return 0;
}

void UpdateViewer(ui::Canvas& canvas, ui::Window window) {
  // The cursor is read at paint time and tested against the whole window, caption included.
  const bool inside = Contains(ui::GetWindowRect(window), ui::GetCursorPos());
  if (!PrepareViewerFrame(inside)) return;
  const int width = Viewer.ViewerBitmapInfo.Width;
  const int height = Viewer.ViewerBitmapInfo.Height;
  canvas.Blit(0, 0, platform::PixelBlock{Viewer.ViewerBuffer.data(), width, height, width, true});
}

void RepaintPanoViewer() {
  // Invalidating only marks the area; UpdateWindow then paints it before this function returns.
  ui::InvalidateRect(Shell.MainWindows[kViewerWindow], nullptr, false);
  ui::UpdateWindow(Shell.MainWindows[kViewerWindow]);
}

void ApplyViewerSize() {
  const int index = Settings.ViewerSizeIndex;
  // A refused index leaves both the window and the menu ticks as they were.
  if (!SetViewerSizeFromIndex(index)) return;
  const ui::Window viewer = Shell.MainWindows[kViewerWindow];
  if (ui::IsWindow(viewer)) {
    ui::InvalidateRect(viewer, nullptr, true);
    ui::UpdateWindow(viewer);
    ui::SetWindowPos(viewer, 0, 0, Viewer.ViewerWidth, Viewer.ViewerHeight,
                     ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  }
  const ui::Menu menu = ui::GetMenu(Shell.MainWindows[kMainWindow]);
  // All six items are written, so the old tick goes as the new one is set: index 3 ticks command
  // 509 + 3 - 1 = 511.
  for (int i = 1; i <= 6; ++i) {
    ui::CheckMenuItem(menu, kViewerSizeFirstCommand + i - 1,
                      ui::MF_BYCOMMAND | (i == index ? ui::MF_CHECKED : ui::MF_UNCHECKED));
  }
}

}  // namespace qvx
