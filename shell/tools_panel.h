// The tools panels: one small "Tools" window per main window (the main window, the work
// view, the viewer) carrying every correction control of the program: moves, zoom,
// rotation, work area, step size, seam size, distances, brightness, colour and the
// "Clear Logic" mask.
//
// ToolsSubclassProc runs first for every message of the three main windows. On a window's
// first message after it was subclassed it builds that window's panel; when the user takes
// up another main window (it is activated, takes the focus or is clicked) it hands the
// visible panel over. Exactly one panel is visible, always at the same place at the left
// edge of the screen, and it stays above its window.
//
// Panels are numbered as their main windows: 1 the main window, 2 the work view, 3 the
// viewer. The three carry the same controls; the move, zoom and stop buttons act by panel
// (panel 2 moves rectangles and zooms the work view, panel 3 steers the viewer, panel 1
// ignores them), everything else acts the same everywhere and what is shown on one panel
// (step labels, toggles, lists) is shown on all three. Before the first set is loaded only
// the cursors and the hand-over work.
//
// With two fisheyes a panel has no control of rectangle 3 (work area 427, the single/multi
// switch 596, the third brightness row 5083, 5183, 601), so the panel never changes
// MultiMode; the bake row moves up under the second brightness row; the seam list is the
// build's (engine/seam_list.h); the store button keeps only rectangle 2's offset.
#pragma once

#include <cstdint>

#include "platform/ui.h"

namespace qvx {

// The panel's place and size on the screen, in pixels.
inline constexpr int kToolsPanelX = 0, kToolsPanelY = 40;
inline constexpr int kToolsPanelWidth = 150, kToolsPanelHeight = 670;

// Control ids that other parts of the program write or read by number.
inline constexpr int kToolsStatusLabel = 3031;
inline constexpr int kToolsXPosReadout = 4001, kToolsYPosReadout = 4002;
inline constexpr int kToolsAngleReadout = 4003, kToolsZoomReadout = 4006;
inline constexpr int kToolsVertReadout = 4004, kToolsHorzReadout = 4005;
inline constexpr int kToolsStitchLabel = 4007;
inline constexpr int kToolsSeamList = 604;
inline constexpr int kToolsRadiusList = 4010, kToolsFillList = 4011;
inline constexpr int kToolsClearLogicLabel = 4008;
inline constexpr int kToolsMultiLabel = 596, kToolsMorphLabel = 603;
inline constexpr int kToolsStepLabel1 = 551;           // 551, 552, 553: steps 1, 3, 5
inline constexpr int kToolsBrightnessTrackbar1 = 599;  // 599, 600, 601: rectangles 1..3
inline constexpr int kToolsColourTrackbarRed = 490;    // 490, 491, 492: red, green, blue
inline constexpr int kToolsStoreButton = 464;

// The window procedure installed on main windows 1..3 (SavedWindowProcs keeps theirs).
// A window that is no main window gets the platform's built-in procedure.
intptr_t ToolsSubclassProc(ui::Window window, const ui::Message& message);
// Creates every control of one panel with its initial state and tooltips.
void BuildToolsPanel(ui::Window panel);
// The panels' dialog callback: cursors, the hand-over, trackbars and commands. The close
// box that a window manager adds does nothing: a panel lives as long as the program.
intptr_t ToolsPanelProc(ui::Window panel, const ui::Message& message);

// The brightness trackbars of every panel show Engine.FisheyeBrightness.
void SyncBrightnessSliders();
// The colour trackbars of every panel back to 127, then ColourAdjust := 127 (no compose).
void ResetColourSliders();
// The position read-outs 4001..4003 of `panel` for the rectangle in the work area.
void ShowAreaPosition(int panel);

}  // namespace qvx
