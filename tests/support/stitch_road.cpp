/*
 * Takes fisheye files through the engine to a stitched panorama without windows. The settings are
 * put in place first, by UseBuiltInSettings or UseSettingsFile; LoadSet then fills the slots and
 * StitchLoadedSet works on what they hold. The steps share the global Settings and Engine, so
 * their order matters. LoadSet raises Engine.BusyFlag, and after a successful load it is
 * StitchLoadedSet that lowers it.
 */
#include "tests/support/stitch_road.h"

#include <cstring>
#include <optional>
#include <vector>

#include "engine/auto_mode.h"
#include "engine/colour.h"
#include "engine/compose.h"
#include "engine/host.h"
#include "engine/projection.h"
#include "engine/settings_record.h"
#include "engine/slot_loader.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "platform/files.h"

namespace qvx::test {
namespace {

void Done(const StageDone& done, const std::string& stage) {
  // Calling an empty std::function throws, and the default argument {} is empty, so it is tested
  // first.
  if (done) done(stage);
}

}  // namespace

void UseBuiltInSettings(const std::string& currentFolder) {
  DefaultSettings = BuiltInSettings(currentFolder);
  Settings = DefaultSettings;
  ApplyStartupSettings();
}

std::string UseSettingsFile(const std::string& path) {
  const int64_t size = platform::FileSize(path);
  if (size < 0) return "\"" + path + "\" cannot be read as a settings file.";
  if (size != kSettingsRecordSize)
    return "\"" + path + "\" is " + std::to_string(size) + " bytes long; a settings file holds " +
           std::to_string(kSettingsRecordSize) + ".";
  const std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path);
  if (!bytes || bytes->size() != sizeof Settings)
    return "\"" + path + "\" cannot be read as a settings file.";
  // Settings is overwritten only after the length has been checked both on disk and in the bytes
  // read, so a refused file changes nothing. DefaultSettings is left alone.
  std::memcpy(&Settings, bytes->data(), sizeof Settings);
  ApplyStartupSettings();
  return "";
}

bool LoadSet(const std::vector<std::string>& files, const StageDone& done) {
  Engine.CirclePositioned = 0;
  for (std::string& name : Engine.SetFileNames)
    name.clear();
  // At most three names are stored; a shorter set leaves the others empty from the clearing above.
  for (size_t k = 0; k < files.size() && k < 3; ++k)
    Engine.SetFileNames[k] = files[k];
  Engine.BusyFlag = 1;
  TheHost().PlaySound("cont", "sound8");
  for (size_t k = 0; k < files.size(); ++k) {
    const int slot = static_cast<int>(k) + 1;
    const bool loaded = LoadFisheyeSlot(files[k], slot) == 0;
    // Reported before the result is looked at, so a refused slot still gets its stage.
    Done(done, "load " + std::to_string(slot));
    if (!loaded) {
      if (Engine.SetInWorkImages == 0) ReleaseWorkImages();
      TheHost().UpdateToolsPanels();
      Engine.BusyFlag = 0;
      return false;
    }
  }
  Engine.SetInWorkImages = 1;
  Engine.PendingAction = kActionNone;
  Engine.LastAction = kActionNone;
  return true;
}

void StitchLoadedSet(const StageDone& done) {
  Host& host = TheHost();
  Engine.PendingAction = kActionStitch;
  host.FitPanoramaToWindow();
  RunPendingAutoStep();
  Done(done, "pending step");
  Engine.DistanceHorz = Settings.DistanceHorz;
  Engine.DistanceVert = Settings.DistanceVert;
  Engine.AngleRange = 2.0 * static_cast<double>(Engine.Pi);
  // Without the automatic mode the preview and the full projection are skipped, but the rotation,
  // compose and normalisation below still run.
  if (Settings.RunAutoMode == 1) {
    host.PlaySound("auto", "sound3");
    ApplyStitchAdjustments();
    Done(done, "preview");
    ComposePanorama();
    host.RefreshPanoramaView();
    host.PumpMessages();
    Done(done, "compose");
    ProjectFisheyesFull();
    Done(done, "full projection and seams");
  }
  Engine.WorkArea = kWorkAreaRect1;
  ApplyAutoRotate();
  // Composed again after the rotation step, so that the normalisation follows a compose that comes
  // after it.
  ComposePanorama();
  ApplyAutoNormalize();
  Done(done, "rotation, compose, normalisation");
  Engine.BusyFlag = 0;
  Engine.PendingAction = kActionNone;
  Engine.LastAction = kActionNone;
}

}  // namespace qvx::test
