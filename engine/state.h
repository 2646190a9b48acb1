// The engine's program-wide state: the work images, the geometry of the set, the mode
// values, the corrections and the projection parameters.
//
// One instance, `Engine`, lives for the whole run. Names follow the program's own
// vocabulary; rectangles 1..3 are held in arrays indexed 0..2 (`FisheyeSquare[0]` is
// FisheyeSquare1, `FisheyeRotateAngle[2]` is the angle of rectangle 3). `ResetEngineState`
// brings everything back to the values at program start, so every test starts clean.
#pragma once

#include <cstdint>
#include <string>

#include "base/bitmap_header.h"
#include "base/constants.h"
#include "base/pixel_image.h"

namespace qvx {

// Spare rows above the picture rows of the squares, rectangles, panorama and mask.
inline constexpr int kWorkSpareRows = 100;

// `WorkArea` values: the rectangle that single corrections apply to.
inline constexpr int kWorkAreaRect1 = 2;
inline constexpr int kWorkAreaRect2 = 3;
inline constexpr int kWorkAreaRect3 = 4;

// `PendingAction` / `LastAction` codes of the automatic compile mode.
inline constexpr int kActionNone = 0;
inline constexpr int kActionBrightness = 10;
inline constexpr int kActionRotateRect1 = 12;
inline constexpr int kActionRotateRect2 = 13;
inline constexpr int kActionRotateRect3 = 14;
inline constexpr int kActionStitch = 60;

// A shot of the set that the circle detection decoded, kept for the loader so that no file
// of a set is decoded twice. The file's size and time of change when it was decoded tell
// whether it is still the same file.
struct KeptShot {
  std::string name;
  int64_t size = -1;
  int64_t changed = 0;
  PixelImage picture;    // as decoded: lower bound 0, the decoded picture's spare rows
  bool damaged = false;  // its data ended early (codecs' DecodeReport)
};

// The 40-byte header of a bottom-up 32-bit bitmap, as the views draw a picture from it.
struct EngineState {
  // Work images (the image model). Squares, rectangles, panorama and mask have
  // lower bound 1 and kWorkSpareRows spare rows; the cut square has none.
  PixelImage CutSquare;
  PixelImage FisheyeSquare[3];
  PixelImage WorkRect[3];
  PixelImage Panorama;
  PixelImage ImpositionMask;

  // Geometry, set when the first picture of a set is loaded.
  int32_t FisheyeSize = 0;  // S
  int32_t HalfSize = 0;
  int32_t PanoramaWidth = 0;
  int32_t PanoramaHeight = 0;
  int32_t Rect1LeftHalfX = 0;
  int32_t Rect2X = 0, Rect2Y = 0;
  int32_t Rect3X = 0, Rect3Y = 0;
  int64_t FisheyeBytes = 0;

  // Modes.
  int32_t WorkArea = kWorkAreaRect1;
  int32_t MultiMode = 0;
  int32_t ProjectionDone = 0;
  int32_t ProjectionMode = 0;
  int32_t StepMultiplier = 5;
  int32_t BusyFlag = 0;
  int32_t PendingAction = kActionNone;
  int32_t LastAction = kActionNone;
  // Rows resampled since the progress field last moved; counts over the whole run of the
  // program, not per resampler run (0..127).
  int32_t ProgressRowCounter = 0;

  // Corrections.
  float DistanceHorz = 1.0f;
  float DistanceVert = 1.0f;
  double AngleRange = 1.0;
  float LensFactorX = 1.0f;
  float LensFactorY = 1.0f;
  float FisheyeRotateAngle[3] = {0, 0, 0};  // degrees
  int32_t FisheyeBrightness[3] = {127, 127, 127};
  int32_t ColourAdjust[3] = {127, 127, 127};  // red, green, blue
  float SeamSize = 0.40f;
  int32_t MorphMode = 0;
  int32_t GaussianSeamFilter = 0;

  // The colour offsets 128 - ColourAdjust as signed 16-bit lanes in the byte order of a
  // pixel: blue, green, red and the fourth byte (always 0). Rebuilt by UpdateColourOffsets
  // at the start of every placement; added with saturation to every pixel that the
  // placement and the seam blenders write.
  int16_t ColourOffsets[4] = {0, 0, 0, 0};
  // The ramp factor k of the left, right and middle seam blenders, in this order,
  // each kept from one run of its blender to the next.
  float SeamRampFactor[3] = {0, 0, 0};

  // "Clear Logic" mask state, written by the tools panels, read by the brush and seams.
  int32_t ClearLogicOn = 0;
  int32_t ClearLogicRadius = 150;
  uint8_t ClearLogicFill = 1;
  int32_t ImpositionPenMode = 0;

  // Projection parameters (32-bit floats, recomputed by UpdateProjectionScales).
  float PixelsPerRadian = 0;
  float RadiansPerPixel = 0;
  float FisheyeScaleX = 0;
  float FisheyeScaleY = 0;
  float Pi = 0;            // pi as a 32-bit float, stored by InitStitchState
  float HalfPi = kHalfPi;  // 1.570796 as a 32-bit float

  // The circle of the current set and its cut.
  int32_t CirclePositioned = 0;
  int32_t CutSquareX = 0, CutSquareY = 0;
  int32_t DetectedCircleX = 0, DetectedCircleY = 0;
  float DetectedLens = 1.0f;
  float PositioningLens = 0.0f;
  int32_t LensStep = 1;

  // The set being loaded: the full paths of its files 1..3, written by the set dialog before
  // the first file is loaded (the circle detection reads them all; a two-fisheye set leaves
  // the third empty), and the size of its first picture as decoded (drum pictures enlarged,
  // never turned), which every later picture of the set must have.
  std::string SetFileNames[3];
  int32_t SetPictureWidth = 0, SetPictureHeight = 0;
  KeptShot KeptShots[3];
  // 1 after slot 1 of a set was loaded, 0 after it was refused; later slots need it.
  int32_t FirstSlotLoaded = 0;
  // 1 while the work images hold the whole set on screen: from the end of its load until
  // the first picture of the next set sets them up again (or they are released).
  int32_t SetInWorkImages = 0;

  // The picture the circle-positioning dialog shows (and the cut reads): its first pixel,
  // bottom-up rows of PictureBitmapInfo.Width cells, valid while the dialog runs, and its
  // header. PaneScale is picture pixels per pane pixel, set by every paint of the pane.
  const uint32_t* PositioningPixels = nullptr;
  BitmapInfoHeader PictureBitmapInfo;
  float PaneScale = 0.0f;
};

extern EngineState Engine;

// Back to the state at program start, the work images released.
void ResetEngineState();

// Which build runs: 3 for the three-fisheye stitcher, 2 for the two-fisheye one. Fixed
// once by each program's main; tests set it per case.
struct BuildVariant {
  int FisheyeCount = 3;
};
extern BuildVariant Variant;

// The rectangles a build shows and corrects: 3, or 2 in the two-fisheye build (its third
// square and rectangle are allocated but never shown or changed).
inline int RectangleCount() {
  return Variant.FisheyeCount == 2 ? 2 : 3;
}

// The images of rectangle k = 1..3.
inline PixelImage& FisheyeSquareOf(int k) {
  return Engine.FisheyeSquare[k - 1];
}
inline PixelImage& WorkRectOf(int k) {
  return Engine.WorkRect[k - 1];
}
// The rectangle 1..RectangleCount() that a WorkArea value 2..4 names; 0 for any other
// value (in the two-fisheye build also for 4: no work area reaches a third rectangle).
inline int RectOfWorkArea(int workArea) {
  return workArea >= kWorkAreaRect1 && workArea - 1 <= RectangleCount() ? workArea - 1 : 0;
}

}  // namespace qvx
