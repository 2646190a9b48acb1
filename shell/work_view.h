// The work view "Main rect window": the whole panorama, zoomed and centred or scrolled,
// with the marker of the rectangle in the work area and the centres of the seams; panning
// with the left mouse button and the scroll bars; and, while "Clear Logic" is on, the
// right-button brush that paints the ImpositionMask and re-blends the seam under it.
//
// Units: RectViewZoom is panorama pixels per screen pixel; the scroll positions and their
// maxima are screen pixels (a maximum is negative when the zoomed panorama is smaller than
// the view in that direction). Brush points are panorama columns px and rows py counted
// from the top; the mask's rows count from the bottom (row H - py).
//
// The view's window is Shell.MainWindows[2]; the routines that touch it do nothing while
// it does not exist. The engine reaches RefreshPanoramaView, InitPanoramaBitmapInfo,
// FitPanoramaToWindow and ResetRectViewZoom through the shell's Host.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bitmap_header.h"
#include "platform/canvas.h"
#include "platform/ui.h"

namespace qvx {

// A 40-byte bitmap information header: positive height means bottom-up rows.
// The brush reaches offsets -50..50 from its centre: R = 2 x ClearLogicRadius, at most 50.
inline constexpr int kBrushReach = 50;
inline constexpr int kBrushTableSide = 2 * kBrushReach + 1;

// The tools panel of the work view and its zoom read-out.
inline constexpr int kWorkViewPanel = 2;
inline constexpr int kZoomReadout = 4006;

// The view's caption, and the start of the one that names the work area once the user
// picked one on the tools panel ("Vexa area #2").
inline constexpr const char* kWorkViewCaption = "Main rect window";
inline constexpr const char* kWorkAreaCaption = "Vexa area #";

struct WorkViewState {
  float RectViewZoom = 1.0f;
  int32_t ViewScrollX = 0, ViewScrollY = 0;
  int32_t ViewScrollMaxX = 0, ViewScrollMaxY = 0;
  ui::Rect ViewClientRect;
  int32_t ViewMouseX = 0, ViewMouseY = 0;
  int32_t ViewPrevMouseX = 0, ViewPrevMouseY = 0;
  BitmapInfoHeader PanoramaBitmapInfo;
  // round(sqrt(i^2 + j^2)) for i, j = -50..50 at [(j + 50) x 101 + i + 50]; empty until
  // the first brush dab fills it.
  std::vector<int32_t> BrushDistanceTable;
};

extern WorkViewState WorkView;

// Back to the state at program start.
void ResetWorkViewState();

// The work view's dialog callback: 1 for a handled cursor request and a refused close.
intptr_t RectViewProc(ui::Window window, const ui::Message& message);
// Paints the view when `window` is the work view.
void PaintRectView(ui::Canvas& canvas, ui::Window window);

// One brush dab at panorama column px, row py from the top; (mx, my) is the mouse in the
// client area, around which the view is repainted.
void PaintImpositionMask(int px, int py, int mx, int my);
// The seam a dab at column px re-blends.
enum class SeamUnderBrush { None, Left, Middle, Right };
SeamUnderBrush SeamUnderBrushAt(int px);
void FillBrushDistanceTable();
int BrushDistance(int i, int j);

// Each scroll position to 0..its maximum (to the maximum when that is negative).
void ClampViewScroll();
// Clamps the zoom to the view's width, recomputes the scroll ranges, shows the zoom in
// the tools panel and repaints (erasing the background when `erase`).
void UpdateRectViewZoom(bool erase);
// Steps of UpdateRectViewZoom that follow from a client area of cw x ch pixels: the zoom
// clamp, the scroll maxima and the positions rescaled to them. False (nothing changed)
// for an empty client area.
bool ApplyRectViewZoom(int cw, int ch);

// The panorama point under client point (mx, my) of a cw x ch view: px and py (from the top).
struct PanoramaPoint {
  int px = 0, py = 0;
};
PanoramaPoint MapMouseToPanorama(int mx, int my, int cw, int ch);

// Stamps the logo strip over the bottom rows of the panorama and repaints the work view
// and the viewer.
void RefreshPanoramaView();
// Scrolls the view to the rectangle of the work area.
void ScrollToSelectedRect();
// The view's caption after the work area was reset: one that names a work area names the
// current one; without a set the caption is kWorkViewCaption again.
void ShowWorkAreaInTitle();
// Describes the current Panorama in WorkView.PanoramaBitmapInfo.
void InitPanoramaBitmapInfo();
// The zoom at which the whole panorama width fits the work view (1.78 without a view).
void FitPanoramaToWindow();
// The zoom back to 1.0 (a new set), without repainting.
void ResetRectViewZoom();

}  // namespace qvx
