#include "engine/work_images.h"

#include "base/rounding.h"
#include "engine/host.h"
#include "engine/projection.h"
#include "engine/state.h"

namespace qvx {
namespace {

void ReleaseImages() {
  for (int k = 0; k < 3; ++k) {
    Engine.FisheyeSquare[k].Release();
    Engine.WorkRect[k].Release();
  }
  Engine.Panorama.Release();
  Engine.ImpositionMask.Release();
  Engine.CutSquare.Release();
}

void ReleaseImagesAndGeometry() {
  ReleaseImages();
  Engine.FisheyeSize = Engine.PanoramaHeight = Engine.HalfSize = 0;
  Engine.PanoramaWidth = Engine.Rect1LeftHalfX = 0;
  Engine.FisheyeBytes = 0;
}

// The work area, the stitch state, the viewer's tables and the panorama's header follow
// the images as they now are (also when they were released: the views must drop them).
void FollowWorkImages() {
  Engine.WorkArea = kWorkAreaRect1;
  Engine.StepMultiplier = 5;
  InitStitchState();
  Host& host = TheHost();
  host.BuildViewerTables();
  host.InitPanoramaBitmapInfo();
}

bool AllocateImages(int s) {
  const int w = Engine.PanoramaWidth;
  const int h = Engine.PanoramaHeight;
  for (int k = 0; k < 3; ++k) {
    if (!Engine.FisheyeSquare[k].Allocate(s, s, kWorkSpareRows, 1)) return false;
  }
  for (int k = 0; k < 3; ++k) {
    if (!Engine.WorkRect[k].Allocate(s, s, kWorkSpareRows, 1)) return false;
  }
  return Engine.Panorama.Allocate(w, h, kWorkSpareRows, 1) &&
         Engine.ImpositionMask.Allocate(w, h, kWorkSpareRows, 1) &&
         Engine.CutSquare.Allocate(s, s, 0, 1);
}

// HalfSize and PanoramaWidth of a side s. The three-fisheye panorama is two sides wide;
// the two-fisheye one is 2 S - 0.1 S wide (0.1 as a 32-bit float, so where 1.9 S ends in
// exactly .5 it rounds down) and its rectangle 1 is split at round(S / 2).
void SetPanoramaGeometry(int32_t s) {
  if (Variant.FisheyeCount == 2) {
    const long double side = s;
    Engine.HalfSize = RoundToInt(side / 2);
    Engine.PanoramaWidth = RoundToInt(2 * side - static_cast<long double>(0.1f) * side);
  } else {
    Engine.HalfSize = s >> 1;
    Engine.PanoramaWidth = 2 * s;
  }
}

}  // namespace

bool AllocateWorkImages(int32_t width, int32_t height) {
  Host& host = TheHost();
  for (int32_t& c : Engine.ColourAdjust) {
    c = 127;
  }
  host.ResetColourSliders();

  Engine.ProjectionDone = 0;
  Engine.AngleRange = 1.0;
  Engine.DistanceVert = 1.0f;
  Engine.DistanceHorz = 1.0f;

  // A panorama 2S wide must fit the 32-bit geometry; larger sides are refused.
  const bool size_ok = height >= 1 && height <= (1 << 29);
  const int32_t s = size_ok ? height : 0;
  // A set of the same side keeps the blocks of the last one (zero-filled again, with no
  // fresh pages to fault in); another side releases them all first, so the old and the new
  // images are never held together.
  Engine.SetInWorkImages = 0;
  if (s != Engine.FisheyeSize) ReleaseImages();
  Engine.FisheyeSize = s;
  Engine.PanoramaHeight = s;
  SetPanoramaGeometry(s);
  Engine.Rect1LeftHalfX = Engine.PanoramaWidth - Engine.HalfSize;
  Engine.FisheyeBytes = int64_t{4} * s * s;
  if (size_ok) UpdateProjectionScales();
  Engine.PendingAction = kActionNone;

  const bool allocated = size_ok && AllocateImages(s);
  if (!allocated) ReleaseImagesAndGeometry();
  host.PumpMessages();
  FollowWorkImages();
  return allocated;
}

void ReleaseWorkImages() {
  Engine.SetInWorkImages = 0;
  ReleaseImagesAndGeometry();
  FollowWorkImages();
  Host& host = TheHost();
  if (host.ViewWindowsCreated()) host.RepaintClearedViews();
}

}  // namespace qvx
