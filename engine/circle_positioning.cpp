/*
 * Carries the cut square and lens from the saved settings through the dialog's events. Begin loads
 * both, each paint converts between picture and pane pixels, and manual steps work on the values
 * the last paint or step left. While auto-lock is on, a paint overwrites the cut square, so manual
 * changes must end the lock.
 */
#include "engine/circle_positioning.h"

#include <algorithm>
#include <cstdint>

#include "base/rounding.h"
#include "engine/host.h"
#include "engine/settings_record.h"
#include "engine/state.h"

namespace qvx {
namespace {

constexpr float kMaxLens = 1.2f;

bool AutoLockOn() {
  return Settings.RunAutoPosition != 0;
}

void SwitchAutoLockOff() {
  if (!AutoLockOn()) return;
  Settings.RunAutoPosition = 0;
  Engine.PositioningLens = Settings.LensDistance;
}

}  // namespace

void BeginCirclePositioning() {
  Engine.CutSquareX = Settings.CircleSquareX;
  Engine.CutSquareY = Settings.CircleSquareY;
  Engine.PositioningLens = Settings.LensDistance;
  if (AutoLockOn()) Engine.PositioningLens = Settings.LensDistance = Engine.DetectedLens;
}

PanePoint PaintCirclePane() {
  const long double width = Engine.PictureBitmapInfo.Width;
  const long double height = Engine.PictureBitmapInfo.Height;
  const bool portrait = Settings.FisheyeMode == 1;
  Engine.PaneScale = static_cast<float>((portrait ? width : height) / kPaneSquareSide);
  const long double scale = Engine.PaneScale;
  const long double half = kPaneSquareSide / 2;
  PanePoint corner;
  if (AutoLockOn()) {
    corner.x = RoundToInt(Engine.DetectedCircleX / scale - half);
    // The detected Y counts from the bottom, the pane's from the top, hence the flip: height 2400,
    // scale 5 and Y 1000 give 1400 / 5 - 240 = 40.
    corner.y = RoundToInt((height - Engine.DetectedCircleY) / scale - half);
    // Derived from the rounded corner, so the cut matches the square as drawn.
    Engine.CutSquareX = RoundToInt(scale * corner.x);
    Engine.CutSquareY = RoundToInt(scale * corner.y);
  } else {
    corner.x = RoundToInt(Engine.CutSquareX / scale);
    corner.y = RoundToInt(Engine.CutSquareY / scale);
  }
  return corner;
}

void MoveCutSquare(int dx, int dy) {
  // A position at the end of its range (a settings record may hold any) stays there.
  auto moved = [](int32_t at, int step) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{at} + step, INT32_MIN, INT32_MAX));
  };
  Engine.CutSquareX = moved(Engine.CutSquareX, dx);
  Engine.CutSquareY = moved(Engine.CutSquareY, dy);
  SwitchAutoLockOff();
}

void StepPositioningLens(int steps) {
  Engine.PositioningLens =
      static_cast<float>(Engine.PositioningLens + steps * Engine.LensStep * 0.001L);
  // Must precede SwitchAutoLockOff, which reloads PositioningLens from this setting and would
  // otherwise undo the step.
  Settings.LensDistance = Engine.PositioningLens;
  SwitchAutoLockOff();
}

int AcceptCirclePositioning() {
  if (Engine.PositioningLens > kMaxLens) Engine.PositioningLens = Settings.LensDistance = kMaxLens;
  TheHost().PlaySound("load", "sound9");
  return kPositioningAccepted;
}

}  // namespace qvx
