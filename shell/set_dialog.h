// The "Load fisheye set" dialog: the user picks the files of a fisheye set in the
// fisheye folder, sees a preview of the selected one, sets the orientation of the set and
// loads it.
//
// The dialog lists the set files of Shell.FisheyeFolder (set_names.h), previews the
// selected file, and names the later files of the set from the first one's four-digit
// number ("Automatic") or lets the user pick each with the "Pic." buttons. It is
// modeless: LoadFisheyeSetDialog waits in a message-pump loop of its own until the close
// box ends it (Shell.SetDialogState 1, also set by the main window's exit paths) or Open
// is accepted (-1); then it loads the set file by file through the slot loader.
#pragma once

#include <cstdint>

#include "engine/state.h"
#include "platform/ui.h"

namespace qvx {

// Controls of the dialog.
inline constexpr int kSetFolderLabel = 2001, kSetBrowseButton = 2002, kSetListLabel = 2003,
                     kSetPreviewLabel = 2004, kSetSizeLabel = 2005, kSetImageKindLabel = 2007,
                     kSetOrientationList = 2008, kSetOpenButton = 2010, kSetAutomaticBox = 2011,
                     kSetGroupBox = 2104, kSetFileList = 2250;
// Name box and picker of file k = 1..3 of the set.
inline constexpr int SetNameBoxId(int k) {
  return 2100 + k;
}
inline constexpr int SetPickerId(int k) {
  return 2120 + k;
}

// The warning shown when Open finds no usable set of names.
inline constexpr const char* kSetNamesWarning =
    "Images of Fisheye set - has incorrect names for auto-stitching\r\n"
    "Select an images of Fisheye set in manual mode.";

// The size label's text when the selected picture could not be decoded for want of memory.
inline constexpr const char* kPreviewOutOfMemoryText = "Not enough memory to show it";

// The dialog's program-wide state (its wait state and window handle are the main
// window's to see: Shell.SetDialogState, Shell.SetDialogHandle).
struct SetDialogData {
  ui::Window SetPreviewHandle{};
  // 1-based list position of the file last previewed, 0 for none; kept between openings.
  int32_t LastListIndex = 0;
  // 1 while "Automatic" is ticked.
  int32_t AutoNaming = 1;
  // 1 while the names in the dialog are not a usable set; Open refuses then.
  int32_t SetNamesInvalid = 0;
  // The header of the preview's picture (Decoded), filled at every paint of the pane.
  BitmapInfoHeader PreviewBitmapInfo;
};

extern SetDialogData SetDialog;

// Back to the state at program start.
void ResetSetDialogState();

// Runs the dialog and, after Open, loads the set. Returns -1 when every file of the set
// was loaded (the main window's title then names it), 1 when the dialog was closed or a
// file of the set was refused (the program is then as EndLoadWithoutSet, main_window.h,
// says). After an accepted Open Engine.BusyFlag is left at 1 for the caller to clear.
int LoadFisheyeSetDialog();

intptr_t LoadFisheyeSetDialogProc(ui::Window dialog, const ui::Message& message);

// Shows the file selected in list 2250: decodes it into Decoded (turned for portrait
// sets), repaints the pane, shows its size, remembers the list position and, with
// automatic naming, derives and checks the later names of the set. A blank selection or
// a file that no longer exists changes nothing.
void UpdateSetPreview(ui::Window dialog);

// Refills list 2250 of `dialog` with the picture files of Shell.FisheyeFolder (set file
// names only; label 2001 shows the folder) or, with `forLogo` nonzero, with every
// picture file of Shell.LogoFolder.
void ListImageFiles(ui::Window dialog, int forLogo);

}  // namespace qvx
