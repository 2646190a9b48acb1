/*
 * Puts the user's settings and some length limits between the windows and the platform's sound,
 * tooltip and file dialog calls, and picks the writer for a panorama to be saved. The sound and
 * tooltip settings are read at each call, so no state is kept here. Saving clears the viewer's
 * motion flags, runs the dialog, has the panels and views updated and then branches on the ending
 * of the chosen name.
 */
#include "shell/ui_services.h"

#include <algorithm>
#include <optional>

#include "base/blanks.h"
#include "engine/host.h"
#include "engine/panorama_save.h"
#include "engine/settings_record.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "shell/main_window.h"
#include "shell/shell_state.h"
#include "shell/viewer.h"

namespace qvx {
namespace {

// Starting at 0 is valid even for an empty text, and a text shorter than the limit comes back
// whole.
std::string Cut(const std::string& text, size_t length) {
  return text.substr(0, length);
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void PlayUnlessMuted(const std::string& name, const std::string& type, platform::PlayMode mode) {
  if (Settings.SoundOff == 1) return;
  platform::PlaySoundResource(name, type, mode);
}

}  // namespace

void PlayResourceSound(const std::string& name, const std::string& type) {
  PlayUnlessMuted(name, type, platform::PlayMode::Async);
}

void PlayResourceSoundSync(const std::string& name, const std::string& type) {
  PlayUnlessMuted(name, type, platform::PlayMode::Sync);
}

void AddTooltip(ui::Window control, const std::string& text) {
  if (Settings.TooltipsOn == 0) return;
  ui::AddTooltip(control, text);
}

int RunFileDialog(ui::Window owner, const std::string& title, std::string& fileName,
                  const std::string& initialFolder, const std::vector<ui::FileFilter>& filter,
                  const std::string& defaultExtension, uint32_t& flags, int kind) {
  ui::FileDialogRequest request;
  request.owner = owner;
  request.save = kind != kOpenFileDialog;
  request.title = Cut(title, 511);
  request.initialFolder =
      initialFolder.empty() ? platform::CurrentFolder() : Cut(initialFolder, 511);
  request.initialName = Cut(fileName, 30582);
  request.filters = filter;
  request.defaultExtension = Cut(defaultExtension, 9);
  // "Must exist" belongs to the open dialog: a save dialog must accept a new name.
  request.mustExist = !request.save && (flags & OFN_FILEMUSTEXIST) != 0;
  std::optional<std::string> chosen = ui::RunFileDialog(request);
  // A cancel leaves the caller's fileName as it was.
  if (!chosen) return 0;
  // Without a NUL, find gives npos and substr keeps the whole name.
  fileName = chosen->substr(0, chosen->find('\0'));
  return 1;
}

void SavePanoramaAs(ui::Window owner, const std::string& initialFolder, const std::string& title) {
  // Done before the dialog opens, hence also when the user then cancels.
  ClearViewerMotionFlags();
  std::string name;
  uint32_t flags = kFileDialogFlags;
  const std::vector<ui::FileFilter> filter = {
      {"Orbivista Files JPG files (*.jpg)", "*.jpg"},
      {"Orbivista Files BMP uncompressed (*.bmp)", "*.bmp"}};
  if (RunFileDialog(owner, title, name, initialFolder, filter, "", flags, kSaveFileDialog) == 0)
    return;
  // A blank name counts as a cancel and gives no message.
  if (TrimBlanks(name).empty()) return;
  UpdateToolsPanels();
  ui::UpdateWindow(Shell.MainWindows[kMainWindow]);
  TheHost().RefreshPanoramaView();
  // The length test keeps size() - 4 from wrapping around: "a.b" is compared whole and matches
  // nothing, while "View.JPG" gives ".jpg". A name ending in ".jpeg" gives "jpeg" and is refused
  // below.
  const std::string ending = LowerAscii(name.size() >= 4 ? name.substr(name.size() - 4) : name);
  if (ending == ".jpg") {
    SavePanoramaJpeg(name);
  } else if (ending == ".bmp") {
    SavePanoramaBmp(name);
  } else {
    TheHost().ShowMessage("Panorama not saved",
                          "The panorama could not be saved as\n" + name +
                              "\n\nNothing was written: a panorama is saved under a name "
                              "ending in .jpg (JPEG) or .bmp (BMP).");
  }
}

}  // namespace qvx
