// The circle-positioning dialog's effect on the engine, without its windows.
//
// The dialog shows the first picture of a set (Engine.PositioningPixels, described by
// Engine.PictureBitmapInfo, portrait pictures already turned) with a square of 480 pane
// pixels over it, and leaves behind where the square is cut (CutSquareX, CutSquareY:
// picture pixels from the left edge and down from the top edge) and the lens value
// (PositioningLens, copied into Settings.LensDistance, which the slot loader reads).
// With auto-lock on (Settings.RunAutoPosition) every paint puts the square on the
// detected circle and the lens is the detected one; an arrow or a lens step switches
// auto-lock off. The dialog's windows call these functions for the matching events; a
// run without windows calls them as a user would.
#pragma once

namespace qvx {

// Side of the square on the pane, in pane pixels.
inline constexpr int kPaneSquareSide = 480;
// End values of the dialog.
inline constexpr int kPositioningAccepted = 1;
inline constexpr int kPositioningClosed = -1;

// Initialisation: the square from the saved position, the lens from the settings, or the
// detected lens when auto-lock is on.
void BeginCirclePositioning();

struct PanePoint {
  int x = 0;
  int y = 0;
};
// One paint of the pane: sets Engine.PaneScale from the shown picture and, with auto-lock
// on, centres the square on the detected circle. Returns the square's top-left corner in
// pane pixels.
PanePoint PaintCirclePane();

// The arrow buttons: moves the square by (dx, dy) picture pixels, dy counting downwards.
void MoveCutSquare(int dx, int dy);
// The lens buttons: the lens changes by steps x LensStep x 0.001.
void StepPositioningLens(int steps);

// "Stitching >>>" and the stop button: a lens above 1.2 becomes 1.2, the load sound plays.
// Returns kPositioningAccepted.
int AcceptCirclePositioning();

}  // namespace qvx
