// The "Add a logo" dialog: lists the pictures of the logo folder (Shell.LogoFolder),
// previews the chosen one in a black pane and shows its size; "Select Image" applies it
// as the band over the bottom of the panorama (ApplyLogo, logo_strip.h), "Clean" removes
// the band, "Exit" leaves without applying.
#pragma once

#include <cstdint>
#include <string>

#include "codecs/decoded_picture.h"
#include "platform/ui.h"

namespace qvx {

// Controls of the dialog (the list shares its id with the set dialog's, for
// ListImageFiles).
inline constexpr int kLogoBrowseButton = 2002, kLogoTitleLabel = 2003, kLogoListLabel = 2004,
                     kLogoSizeLabel = 2005, kLogoSelectButton = 2008, kLogoExitButton = 2009,
                     kLogoCleanButton = 2010, kLogoFileList = 2250;

// What the preview pane writes over a picture that is not at least twice as wide as tall.
inline constexpr const char* kNotALogoText = "Not a format of a logo Image!";
inline constexpr int kNotALogoX = 360, kNotALogoY = 25;

// The size label's text for a chosen picture; for a refused file, "not a picture" when
// it is none, otherwise no size (the message box tells the cause).
std::string LogoSizeText(int width, int height);
inline constexpr const char* kLogoUnreadableText = "Size of Image : not a picture";
inline constexpr const char* kLogoNoSizeText = "Size of Image :";
std::string LogoRefusedText(const DecodeReport& report);
// The message for a refused file: its path and the cause the decoding report gives.
std::string LogoRefusalMessage(const std::string& path, const DecodeReport& report);
// The message for a file refused before it is read, longer than a picture of the size
// its header claims can be (codecs/picture_file_bound.h).
std::string LogoTooLongMessage(const std::string& path, int64_t fileBytes,
                               const DecodeReport& header);
// The warning for a chosen picture that decoded but is damaged, naming its file, as the
// set's shots and Emblemer's logos are warned of.
std::string DamagedLogoText(const std::string& path);

// The dialog's preview pane while it is open.
struct LogoDialogData {
  ui::Window LogoPreviewHandle{};
};
extern LogoDialogData LogoDialog;

// Builds the dialog, lists the logo folder and runs it modally; then applies the band
// ("Select Image") or removes it ("Clean").
void AddLogoDialog();

intptr_t AddLogoDialogProc(ui::Window dialog, const ui::Message& message);
// The pane: stretches LogoPicture over it when the picture is more than twice as wide as
// tall, else writes kNotALogoText; black while no picture is chosen.
intptr_t LogoPreviewPaintProc(ui::Window pane, const ui::Message& message);

}  // namespace qvx
