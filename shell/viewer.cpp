// The viewer's state, its set-up, its frame size, the motion step of a repaint and the
// input that steers the motion.

#include "shell/viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/constants.h"
#include "base/rounding.h"
#include "engine/host.h"
#include "engine/state.h"

namespace qvx {
namespace {

constexpr int kKeyShift = 16;
constexpr int kKeyCtrl = 17;
constexpr int kLeftButtonOnly = 1;

// Frame sizes of the viewer size index 1..6.
constexpr ViewerPoint kViewerSizes[6] = {{300, 224}, {320, 240}, {360, 270},
                                         {400, 300}, {480, 360}, {640, 480}};

// The ranges hold exactly ViewerWidth and ViewerHeight values around 0. For 400 x 300, x runs from
// -199 to 200 and y from -150 to 149. They must be worked out again after each change of size.
void ComputeViewerExtents() {
  ViewerState& v = Viewer;
  v.ViewerXMin = -((v.ViewerWidth - 1) >> 1);
  v.ViewerXMax = v.ViewerXMin + v.ViewerWidth - 1;
  v.ViewerYMin = -(v.ViewerHeight >> 1);
  v.ViewerYMax = v.ViewerYMin + v.ViewerHeight - 1;
}

// Starts from a default header, so fields not set here never keep older values. It copies the size
// current at the call, so the size has to be set first.
void FillViewerBitmapInfo() {
  Viewer.ViewerBitmapInfo = BitmapInfoHeader{};
  Viewer.ViewerBitmapInfo.Width = Viewer.ViewerWidth;
  Viewer.ViewerBitmapInfo.Height = Viewer.ViewerHeight;
}

// The motion the timer and the arrow keys share: the pointer stands 15 pixels from the
// anchor in the direction of the turn, so each repaint turns by 0.75 degree.
bool SetArrowMotion(int key) {
  ViewerState& v = Viewer;
  switch (key) {
    case kViewerActionLeft:
      v.ViewerPointer.x = 0;
      v.ViewerAnchor.x = 15;
      // Equal y values make the pitch term zero, so the turn is purely horizontal; the vertical
      // cases do the same with x.
      v.ViewerAnchor.y = v.ViewerPointer.y;
      break;
    case kViewerActionRight:
      v.ViewerPointer.x = 15;
      v.ViewerAnchor.x = 0;
      v.ViewerAnchor.y = v.ViewerPointer.y;
      break;
    case kViewerActionUp:
      v.ViewerPointer.y = 0;
      v.ViewerAnchor.y = 15;
      v.ViewerAnchor.x = v.ViewerPointer.x;
      break;
    case kViewerActionDown:
      v.ViewerPointer.y = 15;
      v.ViewerAnchor.y = 0;
      v.ViewerAnchor.x = v.ViewerPointer.x;
      break;
    default:
      return false;
  }
  v.ViewerMoving = 1;
  return true;
}

// Writes both flags together, so starting one zoom direction cancels the other.
void SetZoom(int in, int out) {
  Viewer.ViewerZoomIn = in;
  Viewer.ViewerZoomOut = out;
}

void ShowViewerZoom() {
  char text[32];
  // The factor makes a field of view of 70 degrees read "1.00" and the start value of 65 read
  // "0.93"; zooming in lowers the figure. The long double factor is what the L in the format calls
  // for.
  std::snprintf(text, sizeof text, "%.2Lf", 0.01428L * Viewer.ViewerFov);
  TheHost().SetPanelText(3, kViewerZoomReadout, text);
}

// Steps 2 and 3 of a repaint: turn by the pointer's distance from the anchor, then zoom
// by one step of 1.02 until the field of view has passed 25 or 100 degrees.
void AdvanceViewerMotion() {
  ViewerState& v = Viewer;
  if (v.ViewerMoving == 1) {
    float yaw = static_cast<float>(v.ViewerYaw + 0.05L * (v.ViewerPointer.x - v.ViewerAnchor.x));
    float pitch =
        static_cast<float>(v.ViewerPitch + 0.05L * (v.ViewerPointer.y - v.ViewerAnchor.y));
    // Brings yaw back into -180..180: 179.5 + 0.75 = 180.25 becomes -179.75. Loops are used
    // because a far pointer or a yaw set elsewhere may lie more than one turn outside.
    while (yaw > 180.0f)
      yaw -= 360.0f;
    while (yaw < -180.0f)
      yaw += 360.0f;
    // The two-fisheye panorama has no nadir: the view looks down at most 60 degrees.
    const float lowest = Variant.FisheyeCount == 2 ? 60.0f : 90.0f;
    if (pitch > lowest) pitch = lowest;
    if (pitch < -90.0f) pitch = -90.0f;
    v.ViewerYaw = yaw;
    v.ViewerPitch = pitch;
  }
  if (v.ViewerZoomIn != 0) {
    // The limit is tested before the step, so the last step may pass it: 25.4 / 1.02 is about
    // 24.9, and the next repaint ends the zoom. Ending it also clears ViewerMoving, which stops a
    // turn running at the same time.
    if (v.ViewerFov > 25.0f) {
      v.ViewerFov = static_cast<float>(v.ViewerFov / 1.02L);
    } else {
      v.ViewerMoving = 0;
      v.ViewerZoomIn = 0;
    }
    ShowViewerZoom();
  } else if (v.ViewerZoomOut != 0) {
    if (v.ViewerFov < 100.0f) {
      v.ViewerFov = static_cast<float>(v.ViewerFov * 1.02L);
    } else {
      v.ViewerMoving = 0;
      v.ViewerZoomOut = 0;
    }
    ShowViewerZoom();
  }
}

// Steps 4 to 6: the matrix for the current view, scaled so that the integer ray
// components stay below 2^19 at every zoom.
void ComputeViewerMatrix() {
  ViewerState& v = Viewer;
  const float fov = static_cast<float>(static_cast<long double>(v.DegToRad) * v.ViewerFov);
  // Half the frame width over the tangent of half the angle: 400 pixels at 90 degrees give a focal
  // length of 200.
  const float focal =
      static_cast<float>(v.ViewerWidth / (2.0L * std::tan(static_cast<long double>(fov) / 2.0L)));
  SetViewerRotation(static_cast<float>(static_cast<long double>(v.DegToRad) * v.ViewerPitch),
                    static_cast<float>(static_cast<long double>(v.DegToRad) * v.ViewerYaw), focal);
  // The constant is 131072 / 0.3, so k stops growing once the angle falls to 0.3 radian. At 65
  // degrees (1.134 radian) k is about 115,500. One k scales all nine entries, so the ray
  // directions stay the same.
  const float k = fov > 0.3L ? static_cast<float>(131072.0L / fov) : 436906.65625f;
  for (int i = 0; i < 9; ++i) {
    v.ViewerRotationFixed[i] = RoundToInt(static_cast<long double>(v.ViewerRotation[i]) * k + 0.5L);
  }
}

}  // namespace

ViewerState Viewer;

// DegToRad and the extents go back to 0 as well, so InitViewerConstants must run again before the
// next frame.
void ResetViewerState() {
  Viewer = ViewerState{};
}

// Stores the pointer without copying, so the pixels must outlive their use here. A new width also
// calls for BuildViewerTables, whose tables depend on it.
void SetViewerSource(const uint32_t* pixels, int width, int height, int strideBytes) {
  Viewer.ViewerSourcePixels = pixels;
  Viewer.ViewerSourceWidth = width;
  Viewer.ViewerSourceHeight = height;
  Viewer.ViewerSourceStride = strideBytes;
}

void ClearViewerFrame() {
  std::fill(Viewer.ViewerBuffer.begin(), Viewer.ViewerBuffer.end(), 0u);
}

void SetViewerStartValues() {
  ViewerState& v = Viewer;
  v.ViewerFov = 65.0f;
  v.ViewerYaw = -90.0f;
  v.ViewerPitch = 0.0f;
  FillViewerBitmapInfo();
  v.ViewerMoving = 0;
  v.ViewerZoomIn = 0;
  v.ViewerZoomOut = 0;
}

void InitViewerConstants() {
  Viewer.DegToRad = static_cast<float>(2.0L * static_cast<long double>(kPiF) / 360.0L);
  ComputeViewerExtents();
}

bool SetViewerSizeFromIndex(int index) {
  if (index < 1 || index > 6) return false;
  Viewer.ViewerWidth = kViewerSizes[index - 1].x;
  Viewer.ViewerHeight = kViewerSizes[index - 1].y;
  // Extents and header both derive from the size just set, so they must follow it.
  ComputeViewerExtents();
  FillViewerBitmapInfo();
  return true;
}

bool PrepareViewerFrame(bool cursorInsideWindow) {
  ViewerState& v = Viewer;
  if (v.ViewerDragState == 2 && !cursorInsideWindow) {
    v.ViewerMoving = 0;
    v.ViewerAction = kViewerActionNone;
    v.ViewerDragState = 1;
    return false;
  }
  // The order matters: the matrix is built from the angles and field of view just advanced, and
  // the renderer reads the integer matrix. Otherwise the frame would lag one repaint behind.
  AdvanceViewerMotion();
  ComputeViewerMatrix();
  RenderViewerFrame();
  return true;
}

bool ViewerTimerTick() {
  ViewerState& v = Viewer;
  if (v.ViewerAction != kViewerActionNone) {
    ++v.ViewerTickCount;
    // The action still runs on tick 165 and is ended by tick 166, which then also sets the count
    // back to 0 below.
    if (v.ViewerTickCount > kViewerActionTicks) v.ViewerAction = kViewerActionNone;
  }
  if (v.ViewerAction == kViewerActionNone) v.ViewerTickCount = 0;
  switch (v.ViewerAction) {
    case kViewerActionLeft:
    case kViewerActionRight:
    case kViewerActionUp:
    case kViewerActionDown:
      return SetArrowMotion(v.ViewerAction);
    case kViewerActionZoomIn:
      SetZoom(1, 0);
      return true;
    case kViewerActionZoomOut:
      SetZoom(0, 1);
      return true;
    case kViewerActionDrag:
      // Pointer and anchor stay as the mouse left them, so a drag held still keeps turning: 40
      // pixels right of the anchor adds 2 degrees of yaw per repaint.
      v.ViewerMoving = 1;
      return true;
    default:
      return false;
  }
}

bool ViewerKeyDown(int key) {
  if (key == kKeyShift) {
    SetZoom(1, 0);
  } else if (key == kKeyCtrl) {
    SetZoom(0, 1);
  } else if (!SetArrowMotion(key)) {
    return false;
  }
  // A key takes over from the timed action, whose next tick would otherwise set its own motion
  // again. Keys that are not handled return earlier and leave the action running.
  Viewer.ViewerAction = kViewerActionNone;
  return true;
}

// Shift and Ctrl clear only their own flag, so releasing Shift does not stop a zoom that Ctrl has
// started since.
bool ViewerKeyUp(int key) {
  switch (key) {
    case kKeyShift:
      Viewer.ViewerZoomIn = 0;
      return false;
    case kKeyCtrl:
      Viewer.ViewerZoomOut = 0;
      return false;
    case kViewerActionLeft:
    case kViewerActionRight:
    case kViewerActionUp:
    case kViewerActionDown:
      Viewer.ViewerMoving = 0;
      return true;
    default:
      return false;
  }
}

bool ViewerMouseMove(int x, int y, int keyState) {
  ViewerState& v = Viewer;
  // While a motion is on, the pointer follows the mouse even without the button, which changes the
  // speed of the turn.
  if (v.ViewerMoving == 1) v.ViewerPointer = {x, y};
  // An exact comparison: with a further button or key bit set, keyState is not 1 and the move does
  // not count as a drag.
  if (keyState != kLeftButtonOnly) return false;
  v.ViewerDragState = 2;
  v.ViewerPointer = {x, y};
  v.ViewerMoving = 1;
  v.ViewerAction = kViewerActionDrag;
  return true;
}

bool ViewerLeftButtonDown(int x, int y) {
  ViewerState& v = Viewer;
  v.ViewerDragState = 2;
  v.ViewerAction = kViewerActionNone;
  v.ViewerMoving = 1;
  SetZoom(0, 0);
  v.ViewerPointer = {x, y};
  // Anchor and pointer start at the same place, so the press itself turns nothing; the turn grows
  // as the mouse moves away.
  v.ViewerAnchor = {x, y};
  return true;
}

bool ViewerLeftButtonUp() {
  ViewerState& v = Viewer;
  v.ViewerAction = kViewerActionNone;
  // With this flag at 0 the distance between pointer and anchor has no effect, so neither needs
  // resetting.
  v.ViewerMoving = 0;
  v.ViewerDragState = 1;
  return true;
}

// Yaw, pitch and field of view are kept, so the view stays where the motion brought it.
void ClearViewerMotionFlags() {
  Viewer.ViewerMoving = 0;
  SetZoom(0, 0);
}

}  // namespace qvx
