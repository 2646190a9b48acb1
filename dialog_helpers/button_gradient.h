// The colour ramps of owner-drawn buttons, shared by the stitcher's dialogs and the logo
// converter's.
//
// In:  the canvas of a button's client area (from WM_DRAWITEM) and a ramp kind.
// Out: the whole client area filled with 200 horizontal bands of the ramp, the lightest
//      at the top; an unknown kind paints nothing.
#pragma once

#include <cstdint>

#include "platform/canvas.h"

namespace qvx {

inline constexpr uint32_t kBlueRamp = 0xFF0000;   // buttons at rest
inline constexpr uint32_t kGreenRamp = 0x00FF00;  // pressed buttons
inline constexpr uint32_t kGreyRamp = 0x808080;   // the set dialog's and the converter's buttons

// Fills the whole canvas with 200 horizontal bands of the ramp `kind` (band i in
// ButtonGradientColour(kind, i), rows ButtonGradientRows(height, i)); any other kind
// paints nothing.
void PaintButtonGradient(ui::Canvas& canvas, uint32_t kind);
// The colour 0x00RRGGBB of band i (0..199) of a ramp, or -1 for an unknown kind.
int64_t ButtonGradientColour(uint32_t kind, int band);
// The rows of band i for a client area `height` pixels high: top .. bottom (exclusive);
// empty when both are equal.
struct BandRows {
  int top = 0, bottom = 0;
};
BandRows ButtonGradientRows(int height, int band);

}  // namespace qvx
