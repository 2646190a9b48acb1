/*
 * Shows the panorama scaled and scrolled in the work view, and turns mouse input into panning or
 * brush dabs on the imposition mask. The shared WorkView state holds the zoom, in panorama pixels
 * per screen pixel, and the scroll positions and maxima, in screen pixels. UpdateRectViewZoom
 * derives the maxima from zoom and client size, so it has to follow a change of either before
 * positions are clamped. A dab runs from MapMouseToPanorama through PaintImpositionMask to a seam
 * blend and a small repaint.
 */
#include "shell/work_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/rounding.h"
#include "engine/host.h"
#include "engine/seams.h"
#include "engine/state.h"
#include "shell/logo_strip.h"
#include "shell/shell_state.h"
#include "shell/viewer_window.h"

namespace qvx {

WorkViewState WorkView;

// Also empties BrushDistanceTable, which the next dab that paints fills again. Nothing is
// repainted here.
void ResetWorkViewState() {
  WorkView = WorkViewState{};
}

namespace {

using ui::Message;
using ui::Window;

// The panorama follows a left-button drag at a fifth of the mouse's speed.
constexpr float kPanFactor = 0.2f;
// Scroll bar steps in screen pixels.
constexpr int kLineStep = 1, kPageStep = 10;
// The pen cursors show only this far below the window's top edge.
constexpr int kCursorTopBand = 32;
// The repaint around a dab: from 32 pixels left of and above the mouse to 40 right and below.
constexpr int kDabRepaintBefore = 32, kDabRepaintAfter = 40;
// Half heights of the work-area marker and the seam-centre lines.
constexpr int kMarkerHalfHeight = 40, kSeamLineHalfHeight = 80;
// Brush dabs keep this many rows away from the panorama's top and bottom.
constexpr int kBrushRowMargin = 50;

// The markers are dash-dot lines on an opaque background, so the gaps between the dashes take the
// gap colour: blue on yellow for the work area, blue on green for the seams.
constexpr uint32_t kMarkerPenColour = ui::RGB(0, 0, 255);
constexpr uint32_t kMarkerGapColour = ui::RGB(255, 255, 0);
constexpr uint32_t kSeamLineGapColour = ui::RGB(0, 255, 0);

Window View() {
  return Shell.MainWindows[kWorkViewWindow];
}

// Halves v, rounding down for negative values too, where plain division would round towards zero:
// -3 gives -((1 + 3) / 2) = -2, not -1. Screen positions left of the view are negative, so a seam
// line keeps the same rounding as it scrolls past the edge.
int FloorDiv2(int v) {
  return v >= 0 ? v / 2 : -((1 - v) / 2);
}

// The old position has to be saved before the new one overwrites it: PanWithMouse works on the
// difference of the two, so this must run exactly once per mouse message.
void RecordMouse(const Message& m) {
  WorkView.ViewPrevMouseX = WorkView.ViewMouseX;
  WorkView.ViewPrevMouseY = WorkView.ViewMouseY;
  WorkView.ViewMouseX = m.x;
  WorkView.ViewMouseY = m.y;
}

void SetScrollBoxes() {
  ui::SetScrollPos(View(), ui::SB_HORZ, WorkView.ViewScrollX, true);
  ui::SetScrollPos(View(), ui::SB_VERT, WorkView.ViewScrollY, true);
}

ui::Rect MeasureClient() {
  WorkView.ViewClientRect = ui::GetClientRect(View());
  return WorkView.ViewClientRect;
}

// The panorama point places the brush in the mask, while the raw mouse position places the repaint
// rectangle in the window. The client size is measured afresh because the mapping depends on
// whether the panorama is taller than the view.
void DabAtMouse(const Message& m) {
  const ui::Rect client = MeasureClient();
  const PanoramaPoint p = MapMouseToPanorama(m.x, m.y, client.Width(), client.Height());
  PaintImpositionMask(p.px, p.py, m.x, m.y);
}

ui::Cursor PenCursor() {
  switch (Engine.ImpositionPenMode) {
    case 0:
      return Shell.Cursors.Edit;
    case 1:
      return Shell.Cursors.Edit1;
    case 2:
      return Shell.Cursors.Edit2;
    case 3:
      return Shell.Cursors.Edit3;
    case 4:
      return Shell.Cursors.Clear;
    default:
      return ui::LoadStandardCursor(ui::StandardCursor::Arrow);
  }
}

// The busy state wins over everything else, then a switched-off brush gives the arrow; only after
// that does the mouse position decide.
void SetViewCursor() {
  if (Engine.BusyFlag == 1) {
    ui::SetCursor(ui::LoadStandardCursor(ui::StandardCursor::Wait));
    return;
  }
  if (Engine.ClearLogicOn == 0) {
    ui::SetCursor(ui::LoadStandardCursor(ui::StandardCursor::Arrow));
    return;
  }
  const ui::Rect frame = ui::GetWindowRect(View());
  const ui::Rect client = MeasureClient();
  const ui::Point mouse = ui::GetCursorPos();
  // Both positions are in screen coordinates, so subtracting the window's corner gives the offset
  // within the window.
  const int dx = mouse.x - frame.left, dy = mouse.y - frame.top;
  const bool inside = dx > 0 && dx < client.Width() && dy > kCursorTopBand && dy < client.Height();
  ui::SetCursor(inside ? PenCursor() : ui::LoadStandardCursor(ui::StandardCursor::Arrow));
}

void PanWithMouse() {
  ui::SetCursor(ui::LoadStandardCursor(ui::StandardCursor::SizeAll));
  // Previous minus current makes the picture follow the hand: moving the mouse down by 10 from a
  // scroll of 50 gives 0.2 x -10 + 50 = 48, which shifts the panorama 2 pixels down.
  WorkView.ViewScrollY = RoundToInt(static_cast<long double>(kPanFactor) *
                                        (WorkView.ViewPrevMouseY - WorkView.ViewMouseY) +
                                    WorkView.ViewScrollY);
  WorkView.ViewScrollX = RoundToInt(static_cast<long double>(kPanFactor) *
                                        (WorkView.ViewPrevMouseX - WorkView.ViewMouseX) +
                                    WorkView.ViewScrollX);
  // Clamping comes before the scroll boxes and the repaint, so neither sees a position outside the
  // range.
  ClampViewScroll();
  SetScrollBoxes();
  RefreshPanoramaView();
}

void ScrollBarRequest(const Message& m) {
  if (Engine.BusyFlag == 1) return;
  const bool vertical = m.msg == ui::WM_VSCROLL;
  // A reference into WorkView, so the steps below change the shared state directly and
  // ClampViewScroll corrects the same value that is then given to the scroll bar.
  int32_t& position = vertical ? WorkView.ViewScrollY : WorkView.ViewScrollX;
  switch (m.code) {
    case ui::SB_LINEUP:
      position -= kLineStep;
      break;
    case ui::SB_LINEDOWN:
      position += kLineStep;
      break;
    case ui::SB_PAGEUP:
      position -= kPageStep;
      break;
    case ui::SB_PAGEDOWN:
      position += kPageStep;
      break;
    case ui::SB_THUMBTRACK:
      // Tracking the thumb gives an absolute position, unlike the relative steps above.
      position = m.pos;
      break;
    default:
      break;
  }
  ClampViewScroll();
  ui::SetScrollPos(View(), vertical ? ui::SB_VERT : ui::SB_HORZ, position, true);
  RefreshPanoramaView();
}

// Panorama x (or y) value v on the screen: round(s v + origin).
int ScreenOf(float s, int v, int origin) {
  return RoundToInt(static_cast<long double>(s) * v + origin);
}

void VerticalLine(ui::Canvas& canvas, int x, int yMid, int halfHeight) {
  canvas.MoveTo(x, yMid - halfHeight);
  canvas.LineTo(x, yMid + halfHeight);
}

// The ends may come in either order: the first rectangle's marker is drawn from `a` back to the
// panorama's left edge.
void HorizontalLine(ui::Canvas& canvas, int x0, int x1, int y) {
  canvas.MoveTo(x0, y);
  canvas.LineTo(x1, y);
}

// The panorama as WorkView.PanoramaBitmapInfo describes it; empty when the header does not
// fit the panorama's storage (before the first set, or before the header follows a new size).
platform::PixelBlock PanoramaBlock() {
  const BitmapInfoHeader& info = WorkView.PanoramaBitmapInfo;
  const PixelImage& panorama = Engine.Panorama;
  const int rows = std::abs(info.Height);
  if (panorama.Empty() || info.Width != panorama.Width() || rows == 0 ||
      rows > panorama.TotalRows())
    return {};
  // The stride is the storage width in pixels. The last field follows the sign of the header's
  // height, where a positive height means rows stored from the bottom up, as in Windows bitmaps.
  return {panorama.FirstPixel(), info.Width, rows, panorama.Width(), info.Height > 0};
}

}  // namespace

intptr_t RectViewProc(Window window, const Message& m) {
  switch (m.msg) {
    case ui::WM_SETCURSOR:
      SetViewCursor();
      return 1;
    case ui::WM_SETFOCUS:
      if (Engine.BusyFlag != 1) TheHost().ShowAreaPosition(kWorkViewPanel);
      return 0;
    case ui::WM_SYSCOMMAND:
      return m.code == ui::SC_CLOSE ? 1 : 0;
    case ui::WM_SIZE:
      // UpdateRectViewZoom works on View(), not on `window`, so a size message counts only once
      // this window is the one recorded as the work view.
      if (window == View()) UpdateRectViewZoom(true);
      return 0;
    case ui::WM_PAINT:
      PaintRectView(*m.canvas, window);
      return 0;
    case ui::WM_LBUTTONDOWN:
      ui::SetCursor(ui::LoadStandardCursor(ui::StandardCursor::SizeAll));
      // Makes the press point the previous position of the first move of the drag, so the panorama
      // does not jump by the distance from an older position.
      RecordMouse(m);
      ClampViewScroll();
      return 0;
    case ui::WM_RBUTTONDOWN:
      if (Engine.ClearLogicOn != 0) {
        RecordMouse(m);
        ClampViewScroll();
        DabAtMouse(m);
      }
      return 0;
    case ui::WM_MOUSEMOVE:
      RecordMouse(m);
      // The comparison is exact: with both buttons down, or with Shift or Ctrl held, a move is
      // recorded but neither pans nor paints.
      if (m.keys == ui::MK_LBUTTON)
        PanWithMouse();
      else if (m.keys == ui::MK_RBUTTON && Engine.ClearLogicOn != 0)
        DabAtMouse(m);
      return 0;
    case ui::WM_HSCROLL:
    case ui::WM_VSCROLL:
      ScrollBarRequest(m);
      return 0;
    default:
      return 0;
  }
}

void PaintRectView(ui::Canvas& canvas, Window window) {
  if (window != View()) return;
  const ui::Rect client = MeasureClient();
  // Without a set the view stays empty: no panorama, no marker, no seam lines.
  if (Engine.Panorama.Empty()) return;
  const int cw = client.Width(), ch = client.Height();
  const int W = Engine.PanoramaWidth, H = Engine.PanoramaHeight, S = Engine.FisheyeSize;

  // The inverse of the zoom: screen pixels per panorama pixel.
  const float s = 1.0f / WorkView.RectViewZoom;
  const int dw = RoundToInt(static_cast<long double>(W) * s);
  const int dh = RoundToInt(static_cast<long double>(H) * s);
  // A panorama larger than the client starts at minus the scroll position; a smaller one is
  // centred and ignores it. With cw = 800, dw = 1000 starts at -ViewScrollX and dw = 500 starts at
  // 150. MapMouseToPanorama has to undo the same vertical placement.
  const int x0 = cw < dw ? -WorkView.ViewScrollX : (cw - dw) / 2;
  const int y0 = ch < dh ? -WorkView.ViewScrollY : (ch - dh) / 2;
  const platform::PixelBlock panorama = PanoramaBlock();
  if (panorama.pixels != nullptr) canvas.StretchHalftone({x0, y0, x0 + dw, y0 + dh}, panorama);

  canvas.SetPen(ui::PenStyle::DashDot, 1, kMarkerPenColour);
  // The background must be opaque, or the gaps in the dash-dot lines would show the picture
  // instead of the gap colour.
  canvas.SetBackgroundTransparent(false);
  canvas.SetBackgroundColour(kMarkerGapColour);
  const int yMid = ch / 2;
  const int a = ScreenOf(s, Engine.HalfSize - 1, x0);
  const int b = ScreenOf(s, Engine.Rect1LeftHalfX - 1, x0);
  const int c2 = ScreenOf(s, Engine.Rect2X, x0), d2 = ScreenOf(s, S + Engine.Rect2X, x0);
  const int c3 = ScreenOf(s, Engine.Rect3X, x0), d3 = ScreenOf(s, S + Engine.Rect3X, x0);
  const bool threeRects = Variant.FisheyeCount == 3;

  switch (Engine.WorkArea) {
    // The first rectangle wraps round the panorama's ends, so its marker has two parts: from the
    // left edge to `a` and from `b` to the right edge.
    case kWorkAreaRect1:
      VerticalLine(canvas, a, yMid, kMarkerHalfHeight);
      VerticalLine(canvas, b, yMid, kMarkerHalfHeight);
      HorizontalLine(canvas, a, x0, yMid);
      HorizontalLine(canvas, b, x0 + dw, yMid);
      break;
    case kWorkAreaRect2:
      VerticalLine(canvas, c2, yMid, kMarkerHalfHeight);
      VerticalLine(canvas, d2, yMid, kMarkerHalfHeight);
      HorizontalLine(canvas, c2, d2, yMid);
      break;
    case kWorkAreaRect3:
      if (!threeRects) break;
      VerticalLine(canvas, c3, yMid, kMarkerHalfHeight);
      VerticalLine(canvas, d3, yMid, kMarkerHalfHeight);
      HorizontalLine(canvas, c3, d3, yMid);
      break;
    default:
      break;
  }

  // Each seam line stands midway between the facing edges of two neighbouring rectangles: with c3
  // = 300 and a = 340 it is at 320. With three rectangles the order from left to right is 1, 3, 2
  // and 1 again, which gives three seams; otherwise there are two.
  if (Shell.SeamLinesHidden == 0) {
    canvas.SetBackgroundColour(kSeamLineGapColour);
    if (threeRects) {
      VerticalLine(canvas, FloorDiv2(c3 + a), yMid, kSeamLineHalfHeight);
      VerticalLine(canvas, FloorDiv2(d3 + c2), yMid, kSeamLineHalfHeight);
    } else {
      VerticalLine(canvas, FloorDiv2(c2 + a), yMid, kSeamLineHalfHeight);
    }
    VerticalLine(canvas, FloorDiv2(d2 + b), yMid, kSeamLineHalfHeight);
  }
}

void ShowWorkAreaInTitle() {
  const Window view = View();
  if (view == ui::kNoWindow) return;
  if (Engine.Panorama.Empty()) {
    ui::SetWindowText(view, kWorkViewCaption);
    return;
  }
  // Finding the caption at position 0 means the title starts with it. A title that starts
  // otherwise is left alone.
  if (ui::GetWindowText(view).rfind(kWorkAreaCaption, 0) != 0) return;
  ui::SetWindowText(view, kWorkAreaCaption + std::to_string(RectOfWorkArea(Engine.WorkArea)));
}

// Stores the rounded distance from the brush centre for every offset within kBrushReach, row by
// row, so that painting needs no square root per cell. The offset (3, 4) gives 5.
void FillBrushDistanceTable() {
  std::vector<int32_t>& table = WorkView.BrushDistanceTable;
  table.resize(kBrushTableSide * kBrushTableSide);
  for (int j = -kBrushReach; j <= kBrushReach; ++j)
    for (int i = -kBrushReach; i <= kBrushReach; ++i)
      table[(j + kBrushReach) * kBrushTableSide + i + kBrushReach] =
          RoundToInt(std::sqrt(static_cast<double>(i * i + j * j)));
}

// Unchecked: the table must be filled, and i and j must each lie within -kBrushReach..kBrushReach.
// PaintImpositionMask ensures both.
int BrushDistance(int i, int j) {
  return WorkView.BrushDistanceTable[(j + kBrushReach) * kBrushTableSide + i + kBrushReach];
}

// Chooses the seam to blend again from the brush centre alone. For S = 1000 the limits are 750 and
// 1250: with two fisheyes a centre from 750 to 1250 touches no seam, while with any other count
// the same range, ends included, is the middle seam.
SeamUnderBrush SeamUnderBrushAt(int px) {
  const double S = Engine.FisheyeSize;
  if (Variant.FisheyeCount == 2) {
    if (px < 0.75 * S) return SeamUnderBrush::Left;
    if (px > 1.25 * S) return SeamUnderBrush::Right;
    return SeamUnderBrush::None;
  }
  if (px < 0.75 * S) return SeamUnderBrush::Left;
  if (px <= 1.25 * S) return SeamUnderBrush::Middle;
  return SeamUnderBrush::Right;
}

// Adds one brush dab to the mask, or erases with pen 4, then blends the seam under it again and
// repaints around the mouse. (px, py) is the centre in panorama pixels with py counted from the
// top; (mx, my) is the same point in the client area.
void PaintImpositionMask(int px, int py, int mx, int my) {
  const int S = Engine.FisheyeSize, W = Engine.PanoramaWidth, H = Engine.PanoramaHeight;
  PixelImage& mask = Engine.ImpositionMask;
  // A dab before the first set, or with a mask of another size, has nothing to paint.
  if (mask.Empty() || mask.Width() != W || mask.Height() != H) return;
  // The limit keeps every offset in the loops inside the distance table.
  const int R = ClampInt(2 * Engine.ClearLogicRadius, 0, kBrushReach);
  const double sixth = S / 6.0;
  // A negative ViewScrollMaxX means the panorama is narrower than the view and drawn centred.
  // MapMouseToPanorama does not allow for that in px, so the dab is refused.
  if (px < sixth || px > W - sixth || WorkView.ViewScrollMaxX < 0 || py < kBrushRowMargin ||
      py > H - kBrushRowMargin)
    return;
  if (WorkView.BrushDistanceTable.empty()) FillBrushDistanceTable();

  const int pen = Engine.ImpositionPenMode;
  const int fill = Engine.ClearLogicFill;
  // Mask rows count from 1 at the bottom, so the height is flipped: with H = 1000, py = 200
  // becomes row 800.
  const int centreRow = H - py;
  // The brush keeps to the panorama: near its edges the cells beyond are skipped.
  const int firstRow = std::max(centreRow - R, 1), lastRow = std::min(centreRow + R, H);
  const int firstCol = std::max(px - R, 1), lastCol = std::min(px + R, W);
  for (int row = firstRow; row <= lastRow; ++row) {
    uint32_t* cells = mask.Row(row);  // cells[X - 1] is column X
    for (int X = firstCol; X <= lastCol; ++X) {
      uint32_t& cell = cells[X - 1];
      const int d = BrushDistance(X - px, row - centreRow);
      // The loops cover a square; this cuts it down to a disc.
      if (d > R) continue;
      if (pen == 4) {
        cell = 0;
        continue;
      }
      // The added weight falls off with the square of the distance to the rim, and a larger fill
      // makes each dab weaker. With R = 20 and fill = 2 the centre gets 19 x 19 = 361, >> 2 = 90,
      // >> 2 = 22. At d = R, rest is -1, whose square shifts down to 0.
      const int rest = R - d - 1;
      const int add = ((rest * rest) >> fill) >> 2;
      // The low 16 bits are read as the weight so far, so repeated dabs build up, even across a
      // change of pen, until they reach 255.
      const int weight = std::min(static_cast<int>(cell & 0xFFFF) + add, 255);
      cell = ImpositionMaskCell(pen, weight);
    }
  }

  // The blend comes after the mask is complete and before the repaint. It is asked only for the
  // rows around the brush, not for the whole seam.
  switch (SeamUnderBrushAt(px)) {
    case SeamUnderBrush::Left:
      BlendLeftSeam(centreRow - R, centreRow + R);
      break;
    case SeamUnderBrush::Middle:
      BlendMiddleSeam(centreRow - R, centreRow + R);
      break;
    case SeamUnderBrush::Right:
      BlendRightSeam(centreRow - R, centreRow + R);
      break;
    case SeamUnderBrush::None:
      break;
  }

  const ui::Rect area{mx - kDabRepaintBefore, my - kDabRepaintBefore, mx + kDabRepaintAfter,
                      my + kDabRepaintAfter};
  ui::InvalidateRect(View(), &area, false);
  ui::UpdateWindow(View());
}

// The lower limit is applied first, so a negative maximum, from a panorama smaller than the view,
// wins and leaves the position negative. PaintRectView centres that direction and does not use the
// position.
void ClampViewScroll() {
  int32_t* positions[2] = {&WorkView.ViewScrollX, &WorkView.ViewScrollY};
  const int32_t maxima[2] = {WorkView.ViewScrollMaxX, WorkView.ViewScrollMaxY};
  for (int k = 0; k < 2; ++k) {
    if (*positions[k] < 0) *positions[k] = 0;
    if (*positions[k] > maxima[k]) *positions[k] = maxima[k];
  }
}

// Limits the zoom to the range that suits the view, then recomputes the scroll maxima and moves
// the positions in proportion. Returns false and changes nothing for a client area without width
// or height, as when minimised.
bool ApplyRectViewZoom(int cw, int ch) {
  if (cw <= 0 || ch <= 0) return false;
  // The old maxima must be read before they are replaced below; 0 becomes 1 because they are
  // divisors there.
  const int32_t oldMaxX = WorkView.ViewScrollMaxX == 0 ? 1 : WorkView.ViewScrollMaxX;
  const int32_t oldMaxY = WorkView.ViewScrollMaxY == 0 ? 1 : WorkView.ViewScrollMaxY;
  const int W = Engine.PanoramaWidth, H = Engine.PanoramaHeight;
  // A panorama narrower than half the view would give f = 0 and a zoom of 0; it keeps
  // to the range of f = 1 (1/4 .. 2) instead.
  const int f = std::max(RoundToInt(static_cast<double>(W) / cw), 1);
  float& zoom = WorkView.RectViewZoom;
  // The zoom is held between f / 4 and 2 f: a panorama 4000 wide in a view 1000 wide has f = 4 and
  // a range of 1 to 8.
  if (zoom > 2.0f * f) zoom = 2.0f * f;
  if (zoom < f / 4.0f) zoom = f / 4.0f;
  WorkView.ViewScrollMaxX = RoundToInt(static_cast<long double>(W) / zoom - cw);
  WorkView.ViewScrollMaxY = RoundToInt(static_cast<long double>(H) / zoom - ch);
  // Keeps the position at the same fraction of its range. With W = 4000 and cw = 1000, going from
  // zoom 1 to 2 shrinks the maximum from 3000 to 1000, so a position of 1500 becomes 500.
  WorkView.ViewScrollX = RoundToInt(static_cast<long double>(WorkView.ViewScrollMaxX) *
                                    WorkView.ViewScrollX / oldMaxX);
  WorkView.ViewScrollY = RoundToInt(static_cast<long double>(WorkView.ViewScrollMaxY) *
                                    WorkView.ViewScrollY / oldMaxY);
  return true;
}

// Call this after setting RectViewZoom or when the view changes size. Pass `erase` as true when
// the picture may shrink, because PaintRectView does not fill the area around it.
void UpdateRectViewZoom(bool erase) {
  const ui::Rect client = MeasureClient();
  if (!ApplyRectViewZoom(client.Width(), client.Height())) return;
  const Window view = View();
  // The ranges are set before the boxes, since a scroll bar limits a position to its current
  // range. They are not redrawn here because SetScrollBoxes redraws both bars.
  ui::SetScrollRange(view, ui::SB_VERT, 0, WorkView.ViewScrollMaxY, false);
  ui::SetScrollRange(view, ui::SB_HORZ, 0, WorkView.ViewScrollMaxX, false);
  SetScrollBoxes();

  const Window panel = Shell.ToolsPanels[kWorkViewPanel];
  char zoomText[32];
  std::snprintf(zoomText, sizeof zoomText, "%.2f", WorkView.RectViewZoom);
  ui::SetWindowText(ui::GetDlgItem(panel, kZoomReadout), zoomText);
  ui::UpdateWindow(panel);

  ui::InvalidateRect(view, nullptr, erase);
  ui::UpdateWindow(view);
}

// Undoes PaintRectView's placement. Scrolled: zoom 2, ViewScrollY 100 and my 50 give 2 x 150 =
// 300. Centred: a drawn height of 500 in a view of 700 starts at 100, so my 150 gives 2 x 50 =
// 100. The result may lie outside the panorama; PaintImpositionMask checks for that.
PanoramaPoint MapMouseToPanorama(int mx, int my, int cw, int ch) {
  const long double zoom = WorkView.RectViewZoom;
  const int dh = RoundToInt(Engine.PanoramaHeight / zoom);
  PanoramaPoint p;
  p.py = ch < dh ? RoundToInt(zoom * (WorkView.ViewScrollY + my))
                 : RoundToInt(zoom * (my - (ch - dh) / 2));
  p.px = RoundToInt(zoom * (WorkView.ViewScrollX + mx));
  return p;
}

// StampLogoStrip runs before either window is painted. The work view is then redrawn at once,
// without erasing, and the panoramic viewer after it.
void RefreshPanoramaView() {
  StampLogoStrip();
  ui::InvalidateRect(View(), nullptr, false);
  ui::UpdateWindow(View());
  RepaintPanoViewer();
}

void ScrollToSelectedRect() {
  switch (Engine.WorkArea) {
    case kWorkAreaRect1:
      WorkView.ViewScrollX = 0;
      WorkView.ViewScrollY = 0;
      break;
    case kWorkAreaRect2:
      WorkView.ViewScrollX = Engine.Rect2X;
      WorkView.ViewScrollY = Engine.Rect2Y;
      break;
    case kWorkAreaRect3:
      WorkView.ViewScrollX = Engine.Rect3X;
      WorkView.ViewScrollY = Engine.Rect3Y;
      break;
    default:
      break;
  }
  // A target beyond the scroll range ends at its maximum. An unknown work area keeps the current
  // position but is still clamped and repainted.
  ClampViewScroll();
  SetScrollBoxes();
  RefreshPanoramaView();
}

// Has to run again whenever the panorama's size changes: PanoramaBlock compares this header with
// the storage and gives an empty block when the widths differ, so no picture is drawn.
void InitPanoramaBitmapInfo() {
  WorkView.PanoramaBitmapInfo = BitmapInfoHeader{};
  WorkView.PanoramaBitmapInfo.Width = Engine.PanoramaWidth;
  WorkView.PanoramaBitmapInfo.Height = Engine.PanoramaHeight;
}

void FitPanoramaToWindow() {
  // Both early returns below leave this zoom in place.
  WorkView.RectViewZoom = 1.78f;
  const Window view = View();
  if (!ui::IsWindow(view)) return;
  const ui::Rect client = ui::GetClientRect(view);
  // A minimised view has no width to fit: the zoom stays until the view is restored.
  if (client.right - client.left <= 0) return;
  // Makes the drawn width equal to the client width: 4000 over 1000 gives zoom 4 and a horizontal
  // scroll maximum of 0.
  WorkView.RectViewZoom = static_cast<float>(static_cast<long double>(Engine.PanoramaWidth) /
                                             (client.right - client.left));
  UpdateRectViewZoom(true);
}

// Sets only the value; the scroll ranges, the readout and the picture follow with the next
// UpdateRectViewZoom.
void ResetRectViewZoom() {
  WorkView.RectViewZoom = 1.0f;
}

}  // namespace qvx
