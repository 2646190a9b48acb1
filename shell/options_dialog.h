// The modal "Options" dialog: edits the live settings record `Settings` in text fields,
// drop-down lists and check boxes.
//
// "Ok" reads the controls back (with the fields' clamps) and ends; "Cancel" and the close
// box end without reading; "Default" puts the built-in values into `Settings` at once;
// "Save" reads the controls and writes the settings file into the start-up folder;
// "Current position" stores the rectangles' present x offsets at once; the two
// "Browse..." buttons put a chosen folder into their field. Every change of `Settings`
// is followed by SyncMenuChecks, and reading the seam list puts the tools panels' seam
// lists in line.
//
// The seam list is the build's (engine/seam_list.h). The two-fisheye dialog has no row for
// rectangle 3 (label 3000, note 3500, field 3300) and no drum box (3475): "Ok" and "Save"
// store 0 as rectangle 3's offset, the drum setting keeps its value, and "Current
// position" stores only rectangle 2's offset.
#pragma once

#include <cstdint>

#include "platform/ui.h"

namespace qvx {

// Controls of the dialog.
inline constexpr int kOptionsOk = 610, kOptionsCancel = 611, kOptionsDefault = 612,
                     kOptionsSave = 613, kOptionsCurrentPosition = 3590, kOptionsBrowseLoad = 3800,
                     kOptionsBrowseSave = 3801;
inline constexpr int kOptionsRect3XField = 3300, kOptionsRect2XField = 3301,
                     kOptionsAngleField = 3302, kOptionsDistanceHorzField = 3303,
                     kOptionsDistanceVertField = 3304, kOptionsSeamList = 3305,
                     kOptionsLensField = 3306, kOptionsCompileList = 3308,
                     kOptionsFisheyeModeList = 3309, kOptionsViewerSizeList = 3311,
                     kOptionsJpegQualityList = 3314, kOptionsLoadDirField = 3700,
                     kOptionsSaveDirField = 3701;
inline constexpr int kOptionsRunAutoModeBox = 3012, kOptionsRunAutoRotateBox = 3013,
                     kOptionsSoundOffBox = 3840, kOptionsRunAutoPositionBox = 3424,
                     kOptionsNormalizeBox = 3425, kOptionsDrumImagesBox = 3475;
// The longest folder text a settings field holds, in bytes of UTF-8 (a zero byte ends it).
inline constexpr int kMaxFolderText = 259;

// Plays the "config" sound, builds the dialog, fills it from `Settings` and runs it until
// a button or the close box ends it.
void ShowOptionsDialog();

// `Settings` into the controls; sets SeamSize from the seam entry now shown.
void FillOptionsDialog(ui::Window dialog);
// The controls into `Settings`, with the clamps of each field. A folder text of more than
// kMaxFolderText bytes is refused with a message that counts its bytes and characters, and
// the stored folder is kept.
void ReadOptionsDialog(ui::Window dialog);

intptr_t OptionsDialogProc(ui::Window dialog, const ui::Message& message);

}  // namespace qvx
