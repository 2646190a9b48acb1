// Small services of the user interface that many windows share: sounds from the
// program's resources, tooltips, the folder picker, the file dialogs, the "&Save"
// command's choice of writer, and the colour ramp of owner-drawn buttons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/ui.h"

namespace qvx {

// A WAV resource by name and type (found without regard to case), played from memory:
// asynchronously (returns at once, cuts off a sound still playing) or waiting until it
// has finished. Both are silent when Settings.SoundOff is exactly 1. A missing resource
// plays nothing and stops the sound still playing.
void PlayResourceSound(const std::string& name, const std::string& type);
void PlayResourceSoundSync(const std::string& name, const std::string& type);

// Registers a tooltip for a control, unless Settings.TooltipsOn is 0 at this moment
// (switching tooltips on later does not bring it back).
void AddTooltip(ui::Window control, const std::string& text);

// The folder picker "Select DIR", starting at `startFolder` (trailing '/' removed, at
// most 254 characters). Returns the chosen folder with exactly one trailing '/', or
// empty text when cancelled.
std::string BrowseForFolder(ui::Window owner, const std::string& startFolder);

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
// writer, ".bmp" the BMP writer; any other ending writes nothing.
void SavePanoramaAs(ui::Window owner, const std::string& initialFolder, const std::string& title);

// The ramps of owner-drawn buttons.
inline constexpr uint32_t kBlueRamp = 0xFF0000;   // buttons at rest
inline constexpr uint32_t kGreenRamp = 0x00FF00;  // pressed buttons
inline constexpr uint32_t kGreyRamp = 0x808080;   // the set dialog's buttons

// Fills the whole canvas with 200 horizontal bands of the ramp `kind` (band i in
// ButtonGradientColour(kind, i), rows ButtonGradientRows(height, i)); any other kind
// paints nothing.
void PaintButtonGradient(ui::Canvas& canvas, uint32_t kind);
// The colour 0x00RRGGBB of band i (0..199) of a ramp, or -1 for an unknown kind.
int64_t ButtonGradientColour(uint32_t kind, int band);
// The rows of band i for a client area `height` pixels high: top .. bottom (exclusive);
// empty when both are equal.
struct BandRows {
  int top = 0, bottom = 0;
};
BandRows ButtonGradientRows(int height, int band);

}  // namespace qvx
