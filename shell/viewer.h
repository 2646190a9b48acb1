// The panoramic viewer's state and its display-free core: lookup tables, the table
// arctangent, the view matrix, the frame renderer, the motion step of a repaint, the
// input that steers the motion, and the frame size.
//
// The viewer shows the panorama as a perspective frame of ViewerWidth x ViewerHeight
// pixels. Angles live in 8.8 fixed point of source pixels: 256 units per panorama column,
// so a full turn is 256 x ViewerSourceWidth. Every repaint advances the motion
// (PrepareViewerFrame), then renders into ViewerBuffer with integer arithmetic only; the
// window side (viewer_window.h) copies the buffer 1:1 to the window.
//
// The source is read through a first-pixel pointer and a stride. The renderer reads the
// pixel right of and the pixel above every sample, so the source must have two readable
// rows past its top (the panorama's spare rows).
#pragma once

#include <cstdint>
#include <vector>

#include "base/bitmap_header.h"

namespace qvx {

// The frame buffer: a fixed block, enough for the largest frame (640 x 480).
inline constexpr int kViewerBufferBytes = 2000000;
inline constexpr int kViewerMaxWidth = 640;
inline constexpr int kViewerMaxHeight = 480;
static_assert(4 * kViewerMaxWidth * kViewerMaxHeight <= kViewerBufferBytes);

inline constexpr int kViewerTableSize = 4098;

// Tools panel 3's field that shows the zoom.
inline constexpr int kViewerZoomReadout = 4006;

// ViewerAction codes: the motion that the timer repeats. The arrows and zoom codes are
// the key codes of the keys that start the same motion.
inline constexpr int kViewerActionNone = 0;
inline constexpr int kViewerActionDrag = 1;
inline constexpr int kViewerActionZoomIn = 16;   // Shift
inline constexpr int kViewerActionZoomOut = 17;  // Ctrl
inline constexpr int kViewerActionLeft = 37;
inline constexpr int kViewerActionUp = 38;
inline constexpr int kViewerActionRight = 39;
inline constexpr int kViewerActionDown = 40;

// A timed action ends after this many ticks of the 80 ms timer (about 13 seconds).
inline constexpr int kViewerActionTicks = 165;

// The 40-byte header that describes the frame: bottom-up 32-bit rows, uncompressed.
struct ViewerPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct ViewerState {
  // Frame size and the ray extents derived from it.
  int32_t ViewerWidth = 400;
  int32_t ViewerHeight = 300;
  int32_t ViewerXMin = 0, ViewerXMax = 0;
  int32_t ViewerYMin = 0, ViewerYMax = 0;
  BitmapInfoHeader ViewerBitmapInfo;
  // The frame: bottom-up rows of ViewerWidth cells from the start; pixels a frame does
  // not write keep the previous frame's values.
  std::vector<uint32_t> ViewerBuffer = std::vector<uint32_t>(kViewerBufferBytes / 4);

  // The source picture (the panorama), not owned.
  const uint32_t* ViewerSourcePixels = nullptr;
  int32_t ViewerSourceWidth = 0;
  int32_t ViewerSourceHeight = 0;
  int32_t ViewerSourceStride = 0;  // bytes

  // Motion state. Yaw and pitch are degrees; positive pitch looks down.
  float ViewerFov = 65.0f;
  float ViewerYaw = -90.0f;
  float ViewerPitch = 0.0f;
  int32_t ViewerMoving = 0;
  int32_t ViewerZoomIn = 0;
  int32_t ViewerZoomOut = 0;
  ViewerPoint ViewerPointer;
  ViewerPoint ViewerAnchor;
  int32_t ViewerDragState = 1;  // 2 while a left-button drag is on
  int32_t ViewerAction = kViewerActionNone;
  int32_t ViewerTickCount = 0;

  // Lookup tables for the current source width.
  int32_t ViewerAtanTable[kViewerTableSize] = {};
  int32_t ViewerHypotTable[kViewerTableSize] = {};
  int32_t ViewerQuarterTurn = 0;
  int32_t ViewerHalfTurn = 0;

  // The view matrix, row by row, and the same scaled to integers for the renderer.
  float ViewerRotation[9] = {};
  int32_t ViewerRotationFixed[9] = {};

  float DegToRad = 0.0f;
};

extern ViewerState Viewer;

// Back to the state at program start: 400 x 300, no source, no tables, a zeroed buffer.
void ResetViewerState();

// --- Set-up, called through the engine's host when a set is loaded --------------------

// The panorama the viewer shows (first pixel, size, row stride in bytes).
void SetViewerSource(const uint32_t* pixels, int width, int height, int strideBytes);
// A black frame, for a viewer left without a panorama (its frames write nothing).
void ClearViewerFrame();
// Field of view 65, yaw -90, pitch 0, the bitmap header for the frame, no motion.
void SetViewerStartValues();
// The degree factor DegToRad and the ray extents of the current frame size.
void InitViewerConstants();
// The arctangent and length tables and the quarter and half turn for the current source
// width.
void BuildViewerTables();

// --- Frame size ----------------------------------------------------------------------

// The frame size of a viewer size index 1..6 (300 x 224 .. 640 x 480): sets the size,
// the extents and the header. An index outside 1..6 changes nothing and returns false.
bool SetViewerSizeFromIndex(int index);

// --- Rendering -----------------------------------------------------------------------

// The angle of (x, y) in 8.8 fixed-point source pixels, from the arctangent table;
// the result lies in -ViewerHalfTurn..ViewerHalfTurn.
int32_t TableAtan2(int32_t x, int32_t y);

// ViewerRotation for pitch and yaw (radians) and the focal length (pixels): the rotation
// about the vertical axis times the rotation about x, its first two columns divided by
// the focal length, so that it takes the frame point (x, y, 1) to its ray.
void SetViewerRotation(float pitch, float yaw, float focal);

// Renders the frame into ViewerBuffer from ViewerRotationFixed, row bands over all
// cores. Rays that fall outside the source leave their pixel as it was. Does nothing
// without a source.
void RenderViewerFrame();

// One repaint's work before the copy to the window: ends a drag whose cursor has left
// the window (returning false: the repaint draws nothing), otherwise advances the
// motion and the zoom (writing the zoom read-out of Tools panel 3), builds the matrix,
// scales it to ViewerRotationFixed and renders the frame, returning true.
bool PrepareViewerFrame(bool cursorInsideWindow);

// --- Input ---------------------------------------------------------------------------
// Each returns whether the viewer must repaint.

// A tick of the viewer timer: counts the ticks of the current action, ends it after
// kViewerActionTicks, and sets the motion of the action.
bool ViewerTimerTick();
// Shift and Ctrl zoom; the arrow keys turn. Other keys are ignored.
bool ViewerKeyDown(int key);
bool ViewerKeyUp(int key);
// Mouse positions are client pixels, y down. `keyState` holds the button bits of the
// message (1 = left button alone).
bool ViewerMouseMove(int x, int y, int keyState);
bool ViewerLeftButtonDown(int x, int y);
bool ViewerLeftButtonUp();

// Stops a continued motion: the motion flag and both zoom flags back to 0.
void ClearViewerMotionFlags();

}  // namespace qvx
