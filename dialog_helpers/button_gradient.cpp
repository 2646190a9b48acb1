/*
 * Paints a button's background as a vertical colour ramp, asking for the rows and the colour of
 * each band in turn.
 */
#include "dialog_helpers/button_gradient.h"

#include "base/rounding.h"

namespace qvx {

int64_t ButtonGradientColour(uint32_t kind, int band) {
  auto clamp = [](int v) { return ClampInt(v, 0, 255); };
  switch (kind) {
    case kBlueRamp:
      return ui::RGB(0, clamp(199 - band), clamp(255 - band));
    case kGreenRamp:
      return ui::RGB(0, clamp(255 - band), 0);
    case kGreyRamp:
      return ui::RGB(clamp(255 - band), clamp(255 - band), clamp(255 - band));
    default:
      return -1;
  }
}

BandRows ButtonGradientRows(int height, int band) {
  const float h = 0.005f * static_cast<float>(height);
  const long double step = h;
  // A band ends on the same rounded value at which the next begins, so no gap or overlap arises:
  // height 400 puts band 3 on rows 6..8, the end excluded.
  return {RoundToInt(step * band), RoundToInt(step * (band + 1))};
}

void PaintButtonGradient(ui::Canvas& canvas, uint32_t kind) {
  if (ButtonGradientColour(kind, 0) < 0) return;
  const int width = canvas.Width(), height = canvas.Height();
  for (int i = 0; i < 200; ++i) {
    const BandRows rows = ButtonGradientRows(height, i);
    // Below 200 pixels of height some bands round to no rows.
    if (rows.bottom <= rows.top) continue;
    canvas.FillRect({0, rows.top, width + 1, rows.bottom},
                    static_cast<uint32_t>(ButtonGradientColour(kind, i)));
  }
}

}  // namespace qvx
