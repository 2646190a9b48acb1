// The circle-positioning dialog: the first picture of a set with the square that will be
// cut and the lens circle over it, where the user places the square before the set is cut.
//
// The engine's loader asks for it through its host (Host::RunCirclePositioningDialog);
// the dialog's effect on the engine (engine/circle_positioning.h) runs on its events:
// arrow buttons and dragging move the square, the lens buttons change the lens value in
// steps of LensStep x 0.001, the lock button puts the square onto the detected circle (or
// back under the user's hand), "Save" writes the position and the lens into the settings
// file, and "Stitching >>>" (or the stop button) accepts. The dialog is modeless; its
// caller waits in a message-pump loop of its own, so every window stays alive.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui.h"

namespace qvx {

// Controls of the dialog.
inline constexpr int kPosFrameLabel = 2999, kPosClockLabel = 3200, kPosUpButton = 413,
                     kPosDownButton = 414, kPosLeftButton = 415, kPosRightButton = 416,
                     kPosStopButton = 417, kPosAutoLockButton = 431, kPosXLabel = 2001,
                     kPosYLabel = 2002, kPosSaveButton = 2005, kPosStitchButton = 2771,
                     kPosAutoLockLabel = 2014, kPosStep1Option = 2031, kPosStep2Option = 2032,
                     kPosStep3Option = 2033, kPosLensLabel = 2004, kPosLensDownButton = 3013,
                     kPosLensUpButton = 3014, kPosCentreButton = 3012;

// The dialog's caption.
inline constexpr const char* kPositioningCaption = " Correct positions of \"fisheyes\"";

struct PositioningDialogData {
  ui::Window PositioningDialog{};
  ui::Window PositioningPane{};
  // 0 while the dialog runs; 1 accepted ("Stitching >>>" or the stop button), -1 closed.
  int32_t EndValue = 0;
};

extern PositioningDialogData Positioning;

void ResetPositioningDialogState();

// Builds the dialog over Engine.PositioningPixels (described by Engine.PictureBitmapInfo),
// waits until the user ends it and returns the end value: 1 accepted, -1 closed. The
// position is left in Engine.CutSquareX / CutSquareY, the lens in Settings.LensDistance.
int ShowCirclePositioningDialog();

intptr_t CirclePositionDialogProc(ui::Window dialog, const ui::Message& message);
intptr_t CirclePaneProc(ui::Window pane, const ui::Message& message);

// The read-outs of the square's position: the mask "-####;+####", so values of zero and
// above show a '-' before their digits and negative values a '+' (0 shows as "0").
std::string PositionText(int64_t value);
// The read-out of the lens value: "zoom=" and the value with three decimals.
std::string LensText(float lens);

}  // namespace qvx
