// Emblemer's one dialog, "Orbivista Logo Converter Utility": the JPEG pictures of a
// folder in a list, a preview of the chosen one, the size note, and the buttons
// "Browse...", "About", "Convert" and "Exit". "Convert" asks for a file name and writes
// the logo band (converter/logo_band.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui.h"

namespace qvx {

// Control ids of the dialog and the about box.
inline constexpr int kConverterPreview = 100, kConverterList = 101, kConverterBrowse = 102,
                     kConverterConvert = 103, kConverterFolderLabel = 104, kConverterAbout = 105,
                     kConverterExit = 106, kConverterSizeLabel = 107, kConverterNoteLabel = 108,
                     kConverterRuleLabel = 109;
inline constexpr int kAboutNotice = 2001, kAboutMail = 2002, kAboutWeb = 2004;

inline constexpr char kConverterCaption[] = "Orbivista Logo Converter Utility";

// The entry guard that Emblemer's main passes to EMBLEMER.
inline constexpr uint32_t kEmblemerGuard = 0x4C4F474Fu;

// At most this many pictures are listed.
inline constexpr size_t kMaxListedPictures = 1000;

intptr_t ConverterDialogProc(ui::Window dialog, const ui::Message& m);
intptr_t PreviewWndProc(ui::Window pane, const ui::Message& m);

// Empties the list and fills it with the lower-cased names of the folder's "*.jpg" files
// (any case of the extension), at most 1000, then selects the first.
void FillImageList(ui::Window dialog);
// The folder picker "Select Folder" from ImageFolder; on a choice ImageFolder becomes
// the chosen folder (one trailing '/') and the list is filled again. Returns the new
// ImageFolder, or empty text when cancelled.
std::string BrowseImageFolder(ui::Window dialog);
// Asks for the band file's name in the save dialog and converts; a name without the
// ending ".jpg" (in any case) gets it.
void SaveLogoBand(ui::Window dialog, const std::string& initialFolder);
// Converts the source and writes `fileName`; then the completion message naming the file,
// or, when the file could not be written, a message naming it and the reason.
void ConvertLogoToBand(ui::Window dialog, const std::string& fileName);
// The name typed in the save dialog as the band's file name: ".jpg" added unless its last
// four characters, lower-cased, are ".jpg".
std::string BandFileName(const std::string& chosen);
// The completion message's text: the file name cut to its last 127 characters, stripped
// of leading and trailing blanks.
std::string CompletionText(const std::string& fileName);

// The about box. Its own namespace keeps it apart from the stitcher's about box of the
// same name, for programs and tests that hold both.
namespace converter {
void ShowAboutBox(ui::Window owner);
intptr_t AboutDialogProc(ui::Window dialog, const ui::Message& m);
}  // namespace converter

}  // namespace qvx

// The converter's entry, exported by name from Emblemer. `first` is not read. Returns 0:
// at once unless `guard` is kEmblemerGuard; otherwise when the dialog has ended.
extern "C" __attribute__((visibility("default"))) int32_t EMBLEMER(int32_t first, uint32_t guard);
