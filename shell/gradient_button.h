// The look of the owner-drawn push buttons of the Options and "Add a logo" dialogs:
// at rest the blue ramp with the caption in white; pressed the green ramp, a sunken
// edge and the word "Process" in green. The text is transparent, on one line, centred
// both ways over the whole button.
#pragma once

#include "platform/canvas.h"
#include "platform/ui.h"
#include "shell/ui_services.h"

namespace qvx {

inline void DrawGradientButton(const ui::Message& m) {
  ui::Canvas& canvas = *m.canvas;
  const ui::Rect rect = m.item->rect;
  canvas.SetBackgroundTransparent(true);
  if (m.item->itemState & ui::ODS_SELECTED) {
    PaintButtonGradient(canvas, kGreenRamp);
    canvas.DrawEdgeSunken(rect);
    canvas.SetTextColour(ui::RGB(0, 255, 0));
    canvas.DrawTextCentred(rect, "Process");
    return;
  }
  PaintButtonGradient(canvas, kBlueRamp);
  canvas.SetTextColour(ui::RGB(255, 255, 255));
  canvas.DrawTextCentred(rect, ui::GetWindowText(m.item->control));
}

}  // namespace qvx
