/*
 * Decides when a previewed correction becomes permanent. Callers record the new action in Engine,
 * and RunPendingAutoStep commits the previous one once the kind changes, then composes the
 * panorama. Engine.WorkArea selects the rectangle for a rotation commit, so it is shared with the
 * caller and borrowed here.
 */
#include "engine/auto_mode.h"

#include <algorithm>

#include "base/parallel.h"
#include "engine/colour.h"
#include "engine/compose.h"
#include "engine/host.h"
#include "engine/projection.h"
#include "engine/rotation.h"
#include "engine/settings_record.h"
#include "engine/state.h"

namespace qvx {
namespace {

constexpr int kCompileModeManual = 2;

void PlayAutoSound() {
  TheHost().PlaySound(kAutoSoundName, kAutoSoundType);
}

// Commits the correction that `action` previews; any code without a commit does nothing.
void CommitAction(int action) {
  switch (action) {
    case kActionBrightness:
      BakeFisheyeBrightness();
      std::fill(std::begin(Engine.FisheyeBrightness), std::end(Engine.FisheyeBrightness), 127);
      TheHost().SyncBrightnessSliders();
      PlayAutoSound();
      break;
    case kActionRotateRect1:
    case kActionRotateRect2:
    case kActionRotateRect3:
      // Relies on consecutive action codes: 13 - 12 = 1 selects the area after kWorkAreaRect1.
      Engine.WorkArea = kWorkAreaRect1 + (action - kActionRotateRect1);
      PlayAutoSound();
      CommitFisheyeRotation();
      break;
    case kActionStitch:
      PlayAutoSound();
      ProjectFisheyesFull();
      break;
    default:
      break;
  }
}

}  // namespace

void RunPendingAutoStep() {
  // Saved because committing a rotation overwrites it.
  const int work_area = Engine.WorkArea;
  if (Settings.CompileMode == kCompileModeManual) return;
  // The same kind again continues the current preview, so nothing is committed yet.
  if (Engine.PendingAction == Engine.LastAction) return;
  CommitAction(Engine.LastAction);
  Engine.LastAction = Engine.PendingAction;
  Engine.PendingAction = kActionNone;
  ComposePanorama();
  Engine.WorkArea = work_area;
}

void ApplyAutoRotate() {
  if (Settings.RunAutoRotate == 0) return;
  Engine.FisheyeRotateAngle[0] = Settings.AutoRotateAngle;
  Engine.WorkArea = kWorkAreaRect1;
  // MultiMode must stay 1 through both the rotation and its commit.
  Engine.MultiMode = 1;
  RotateFisheyeSquare();
  CommitFisheyeRotation();
  Engine.MultiMode = 0;
}

void UndoAdjustments() {
  for (int k = 1; k <= RectangleCount(); ++k) {
    // The count is in 32-bit pixels, hence bytes / 4.
    ParallelCopy(FisheyeSquareOf(k).FirstPixel(), Engine.FisheyeBytes / 4,
                 WorkRectOf(k).FirstPixel());
  }
  ComposePanorama();
}

}  // namespace qvx
