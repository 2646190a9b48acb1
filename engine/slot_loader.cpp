/*
 * Loads one fisheye picture into its slot: the file is decoded and positioned into the cut square,
 * rescaled by the lens factor into the slot's fisheye square, then copied to the matching working
 * rectangle. Slot 1 must succeed first, since Engine.FirstSlotLoaded gates the later slots.
 */
#include "engine/slot_loader.h"

#include <cstring>

#include "base/parallel.h"
#include "engine/fisheye_load.h"
#include "engine/host.h"
#include "engine/remap.h"
#include "engine/set_files.h"
#include "engine/settings_record.h"
#include "engine/state.h"

namespace qvx {
namespace {

// The rectangle of slots 1..3 in the three-fisheye build (index 0 unused).
constexpr int kThreeFisheyeRects[] = {0, 1, 3, 2};

}  // namespace

// Returns 0 for a slot the build lacks; with three fisheyes, slots 2 and 3 swap rectangles.
int RectOfSlot(int slot) {
  if (Variant.FisheyeCount == 2) return slot == 1 || slot == 2 ? slot : 0;
  return slot >= 1 && slot <= 3 ? kThreeFisheyeRects[slot] : 0;
}

// Takes off a twentieth below 1 and a thirtieth from 1 up: 0.967 gives about 0.9187, 1.0 about
// 0.9667.
float LensFactorOf(float lens) {
  const long double l = lens;
  return static_cast<float>(lens < 1.0f ? l - l / 20 : l - l / 30);
}

int LoadFisheyeSlot(const std::string& file, int slot) {
  Host& host = TheHost();
  host.AppendLogLine("eye1 " + std::to_string(slot));
  host.UpdateToolsPanels();

  const int loaded = LoadAndPositionFisheye(TrimBlanks(file));
  // A closed dialog fails only slot 1; later slots carry on.
  if (loaded == kLoadRefused || (loaded == kLoadDialogClosed && slot == 1)) {
    if (slot == 1) Engine.FirstSlotLoaded = 0;
    DropKeptShots();
    return -1;
  }
  host.AppendLogLine("eye2 " + std::to_string(slot));
  if (slot > 1 && Engine.FirstSlotLoaded == 0) return -1;
  Engine.FirstSlotLoaded = 1;
  Engine.WorkArea = kWorkAreaRect1;

  Engine.LensFactorX = Engine.LensFactorY = LensFactorOf(Settings.LensDistance);

  const int side = Engine.FisheyeSize;
  RemapJobRecord job;
  job.DstWidth = job.DstHeight = side;
  job.DstStride = 4 * side;
  job.SrcWidth = job.SrcHeight = side;
  job.SrcStride = 4 * side;
  job.SrcPixels = Engine.CutSquare.FirstPixel();
  job.Scale = 1.0f;
  host.SetStatusField(" Loading", Rgb(255, 255, 0), Rgb(0, 0, 255));

  const int rect = RectOfSlot(slot);
  // Without a target square the remap is skipped, yet the load still returns 0.
  if (rect != 0 && !FisheyeSquareOf(rect).Empty()) {
    PixelImage& square = FisheyeSquareOf(rect);
    PixelImage& working = WorkRectOf(rect);
    job.DstPixels = square.FirstPixel();
    Engine.ProjectionMode = kProjectLensScale;
    RemapImage(job);
    // The lens-scale mode is left in force for this one remap only.
    Engine.ProjectionMode = kProjectSphereToFisheye;
    ParallelCopy(square.FirstPixel(), square.CellCount(), working.FirstPixel());
  }
  host.AppendLogLine("end Loadjpg Ok");
  return 0;
}

}  // namespace qvx
