// Small services of the user interface that many windows share: sounds from the
// program's resources, tooltips, the file dialogs and the "&Save" command's choice of
// writer. The colour ramps of owner-drawn buttons, which the logo converter shares, come
// from dialog_helpers/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_helpers/button_gradient.h"
#include "platform/canvas.h"
#include "platform/ui.h"

namespace qvx {

// A WAV resource by name and type (found without regard to case), played from memory:
// asynchronously (returns at once, cuts off a sound still playing) or waiting until it
// has finished. Both are silent when Settings.SoundOff is exactly 1. A missing resource
// plays nothing and stops the sound still playing.
void PlayResourceSound(const std::string& name, const std::string& type);
void PlayResourceSoundSync(const std::string& name, const std::string& type);

// The title of the stitcher's folder pickers.
inline constexpr char kFolderPickerTitle[] = "Select DIR";

// Registers a tooltip for a control, unless Settings.TooltipsOn is 0 at this moment
// (switching tooltips on later does not bring it back).
void AddTooltip(ui::Window control, const std::string& text);

// Flags of RunFileDialog, as the callers pass them (0x981204 by both callers).
inline constexpr uint32_t OFN_HIDEREADONLY = 0x4, OFN_ALLOWMULTISELECT = 0x200,
                          OFN_FILEMUSTEXIST = 0x1000, OFN_EXPLORER = 0x80000,
                          OFN_NODEREFERENCELINKS = 0x100000, OFN_ENABLESIZING = 0x800000;
inline constexpr uint32_t kFileDialogFlags = 0x981204;
inline constexpr int kOpenFileDialog = 1;
inline constexpr int kSaveFileDialog = 2;

// The open dialog (kind 1) or the save dialog (any other kind). `fileName` is the
// initial name (at most 30582 characters) and receives the chosen name; `initialFolder`
// (at most 511 characters) empty means the current folder; `title` (at most 511) is
// given only when not empty; `defaultExtension` keeps at most 9 characters. An open
// dialog with OFN_FILEMUSTEXIST accepts only existing files. Returns 1 when the user
// confirmed a name, 0 when cancelled; `flags` comes back as the dialog left it.
int RunFileDialog(ui::Window owner, const std::string& title, std::string& fileName,
                  const std::string& initialFolder, const std::vector<ui::FileFilter>& filter,
                  const std::string& defaultExtension, uint32_t& flags, int kind);

// The "&Save" command: asks for a name (JPEG and BMP filters) and hands the panorama to
// the writer that the name's last four characters, lower-cased, choose: ".jpg" the JPEG
// writer, ".bmp" the BMP writer; any other ending writes nothing and tells the user so.
void SavePanoramaAs(ui::Window owner, const std::string& initialFolder, const std::string& title);

}  // namespace qvx
