/*
 * Runs the converter's window, in which the user picks a square JPEG logo, previews it and saves
 * it as a band. EMBLEMER prepares the source buffer, builds the dialog, lists the folder, loads
 * the first picture and then hands control to ConverterDialogProc until the dialog ends. Handlers
 * share their state through Converter: a selection or a new folder changes the source there,
 * PreviewWndProc paints from it, and Convert checks its size before asking for a file name. The
 * buffer and the image folder must therefore be set before anything is listed or loaded.
 */
#include "converter/converter_dialog.h"

#include <algorithm>
#include <optional>

#include "base/blanks.h"
#include "converter/converter_state.h"
#include "converter/logo_band.h"
#include "converter/logo_source.h"
#include "dialog_helpers/button_gradient.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/sound.h"

namespace qvx {

using namespace ui;

namespace {

constexpr uint32_t kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kBlue = RGB(0, 0, 255);
constexpr uint32_t kDialogBackground = RGB(85, 85, 85);
constexpr uint32_t kLabelBackground = RGB(192, 192, 192);

// Changes only A to Z, whatever the locale, so the bytes of accented letters in a file name stay
// as they are.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Gives empty text when the list has no selection, which Browse and EMBLEMER take to mean that the
// folder holds no picture.
std::string SelectedName(Window dialog) {
  const Window list = GetDlgItem(dialog, kConverterList);
  const int index = GetCurSel(list);
  return index < 0 ? std::string() : GetItemText(list, index);
}

// No background erase is asked for, because PreviewWndProc stretches the picture over the whole
// client area.
void RepaintPreview() {
  InvalidateRect(Converter.Preview, nullptr, false);
  UpdateWindow(Converter.Preview);
}

// Loads the named file of ImageFolder, with the wait cursor meanwhile, and shows the
// outcome in the size label and the preview.
void LoadNamedPicture(Window dialog, const std::string& name) {
  SetCursor(LoadStandardCursor(StandardCursor::Wait));
  const std::string message = LoadLogoSource(Converter.ImageFolder, name);
  SetWindowText(GetDlgItem(dialog, kConverterSizeLabel), message);
  SetCursor(LoadStandardCursor(StandardCursor::Arrow));
  RepaintPreview();
}

// Positions and sizes are in dialog units, not pixels. The preview pane is created here but is
// given its procedure and shown only at WM_INITDIALOG.
Window BuildConverterDialog() {
  const Window dialog = CreateDialog(
      {kConverterCaption, 0, 0, 394, 255, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, true},
      kNoWindow);
  Converter.Dialog = dialog;
  SetIcon(dialog, LoadIconResource("video"));
  SetColours(dialog, kBlack, kDialogBackground);

  Converter.Preview = CreateChildDialog(dialog, 5, 5, 200, 180, WS_CHILD | WS_VISIBLE | WS_BORDER);
  auto control = [&](ControlClass cls, int id, const std::string& text, int x, int y, int w, int h,
                     uint32_t style, uint32_t exStyle = 0) {
    return CreateControl(dialog, {cls, id, text, x, y, w, h, style, exStyle});
  };
  // LBS_SORT orders the names, so entry 0 is the first in sort order and not the first file found.
  // Without LBS_NOTIFY the list would send no LBN_SELCHANGE and a click would load nothing.
  SetColours(control(ControlClass::ListBox, kConverterList, "", 215, 5, 170, 170,
                     LBS_SORT | LBS_NOTIFY | WS_VSCROLL, WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME),
             kBlack, RGB(240, 230, 255));
  // An owner-drawn button appears only if ConverterDialogProc passes its id to
  // DrawConverterButton, so a new button needs its id added to the WM_DRAWITEM test as well.
  control(ControlClass::Button, kConverterBrowse, "Browse...", 215, 170, 50, 14, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  control(ControlClass::Button, kConverterAbout, "About", 275, 170, 50, 14, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  control(ControlClass::Button, kConverterConvert, "Convert", 335, 170, 50, 14, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  control(ControlClass::Button, kConverterExit, "Exit", 335, 204, 50, 13, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  SetColours(
      control(ControlClass::Static, kConverterFolderLabel,
              std::string(" ").append(platform::CurrentFolder()), 5, 188, 380, 12, SS_SUNKEN),
      kBlack, kLabelBackground);
  SetColours(control(ControlClass::Static, kConverterSizeLabel, "", 5, 204, 300, 12, SS_SUNKEN),
             kBlack, kLabelBackground);
  SetColours(control(ControlClass::Static, kConverterNoteLabel, "Note:", 5, 222, 25, 10, SS_CENTER),
             kBlack, RGB(128, 128, 128));
  // The text is built from kLogoSide, the same constant the Convert button tests, so the rule
  // shown and the rule applied cannot drift apart.
  SetColours(control(ControlClass::Static, kConverterRuleLabel,
                     "Use only square images, with the size " + std::to_string(kLogoSide) + "x" +
                         std::to_string(kLogoSide) + " pixels.",
                     32, 222, 200, 10, SS_LEFT),
             kWhite, kTransparent);
  return dialog;
}

// At rest the grey ramp with the caption in black ("Browse" without its dots); pressed,
// the grey ramp under a sunken edge and "Process" in blue.
void DrawConverterButton(const Message& m) {
  Canvas& canvas = *m.canvas;
  const Rect rect = m.item->rect;
  canvas.SetBackgroundTransparent(true);
  PaintButtonGradient(canvas, kGreyRamp);
  if (m.item->itemState & ODS_SELECTED) {
    canvas.DrawEdgeSunken(rect);
    canvas.SetTextColour(kBlue);
    canvas.DrawTextCentred(rect, "Process");
    return;
  }
  canvas.SetTextColour(kBlack);
  canvas.DrawTextCentred(rect,
                         m.id == kConverterBrowse ? "Browse" : GetWindowText(m.item->control));
}

// By the time BrowseImageFolder returns a folder, ImageFolder and the list already belong to it.
// Selecting an entry from code sends no LBN_SELCHANGE, so the new first picture has to be loaded
// here.
void Browse(Window dialog) {
  const std::string folder = BrowseImageFolder(dialog);
  if (folder.empty()) return;
  SetWindowText(GetDlgItem(dialog, kConverterFolderLabel),
                std::string(" ").append(TrimBlanks(folder)));
  const std::string name = SelectedName(dialog);
  if (name.empty()) {
    ShowEmptySource();
    RepaintPreview();
    return;
  }
  if (!platform::FileExists(platform::JoinPath(Converter.ImageFolder, name))) return;
  LoadNamedPicture(dialog, name);
}

}  // namespace

// Lists at most kMaxListedPictures files and selects the first. It loads no picture: the caller
// does that, or shows the empty source when nothing is selected.
void FillImageList(Window dialog) {
  const Window list = GetDlgItem(dialog, kConverterList);
  ResetContent(list);
  for (const std::string& name :
       platform::ListFiles(Converter.ImageFolder, "*.jpg", kMaxListedPictures)) {
    AddString(list, name);
  }
  SetCurSel(list, 0);
}

// Returns empty text when the user cancels, and then leaves the folder and the list unchanged.
std::string BrowseImageFolder(Window dialog) {
  const std::string start =
      Converter.ImageFolder.empty() ? platform::CurrentFolder() : Converter.ImageFolder;
  const std::optional<std::string> chosen = BrowseForFolder(dialog, "Select Folder", start);
  if (!chosen) return std::string();
  Converter.ImageFolder = platform::WithOneTrailingSlash(*chosen);
  FillImageList(dialog);
  return Converter.ImageFolder;
}

// Compares the last four characters without regard to case: "logo.JPG" is kept, while "logo.jpeg"
// ends in "jpeg" and becomes "logo.jpeg.jpg".
std::string BandFileName(const std::string& chosen) {
  const std::string ending = chosen.size() >= 4 ? chosen.substr(chosen.size() - 4) : chosen;
  return LowerAscii(ending) == ".jpg" ? chosen : chosen + ".jpg";
}

// Keeps the end of a long path, where the file name is: of 200 bytes the first 73 are dropped.
std::string CompletionText(const std::string& fileName) {
  constexpr size_t kShown = 127;
  const std::string tail =
      fileName.size() > kShown ? fileName.substr(fileName.size() - kShown) : fileName;
  return TrimBlanks(tail);
}

void SaveLogoBand(Window dialog, const std::string& initialFolder) {
  FileDialogRequest request;
  request.owner = dialog;
  request.save = true;
  request.title = "Save Logo";
  request.initialFolder = initialFolder;
  request.initialName = "*.jpg";
  request.filters = {{"Orbivista panorama Logo Files (*.jpg)", "*.jpg"}};
  const std::optional<std::string> chosen = RunFileDialog(request);
  if (!chosen || TrimBlanks(*chosen).empty()) return;
  const std::string name = BandFileName(*chosen);
  // Repaints what the file dialog covered before the conversion starts, since the conversion holds
  // up this thread until it is done.
  InvalidateRect(dialog, nullptr, true);
  UpdateWindow(dialog);
  ConvertLogoToBand(dialog, name);
}

// On failure the user gets the reason and no sound. On success the sound plays asynchronously, so
// the message box opens without waiting for it to finish.
void ConvertLogoToBand(Window dialog, const std::string& fileName) {
  const JpegResult written = ConvertSourceToBandFile(fileName);
  if (!written.Ok()) {
    MessageBox(dialog, "The logo band was not saved to " + fileName + ".\n" + written.reason,
               "Save Logo Failed", MB_OK | MB_ICONERROR);
    return;
  }
  // The converter's own completion sound (its resources hold "OK" as SOUNDX).
  platform::PlaySoundResource("OK", "SOUNDX", platform::PlayMode::Async);
  MessageBox(dialog, CompletionText(fileName), "Save Logo Completed", MB_OK | MB_ICONINFORMATION);
}

intptr_t ConverterDialogProc(Window dialog, const Message& m) {
  switch (m.msg) {
    case WM_INITDIALOG:
      ShowModeless(Converter.Preview, PreviewWndProc);
      return 1;
    case WM_DRAWITEM:
      if (m.id == kConverterBrowse || m.id == kConverterConvert || m.id == kConverterAbout ||
          m.id == kConverterExit) {
        DrawConverterButton(m);
        return 0;
      }
      return 1;
    case WM_COMMAND:
      // Must come before the BN_CLICKED test below, which would discard the list's notification.
      if (m.id == kConverterList && m.code == LBN_SELCHANGE) {
        LoadNamedPicture(dialog, SelectedName(dialog));
        return 1;
      }
      if (m.code != BN_CLICKED) return 0;
      switch (m.id) {
        case kConverterBrowse:
          Browse(dialog);
          return 1;
        case kConverterConvert:
          // With a source of any other size the click does nothing.
          if (Converter.SourceWidth == kLogoSide && Converter.SourceHeight == kLogoSide) {
            // A damaged picture gives a band with its missing part: the user is told
            // before the band is made, as the stitcher tells of a damaged shot.
            if (Converter.SourceDamaged) {
              MessageBox(dialog, DamagedSourceText(Converter.SourcePath), "Warning",
                         MB_OK | MB_ICONWARNING);
            }
            SaveLogoBand(dialog, platform::CurrentFolder());
          }
          return 1;
        case kConverterAbout:
          converter::ShowAboutBox(dialog);
          InvalidateRect(dialog, nullptr, true);
          UpdateWindow(dialog);
          return 1;
        case kConverterExit:
          EndDialog(dialog, 0);
          return 1;
      }
      return 0;
  }
  return 0;
}

intptr_t PreviewWndProc(Window pane, const Message& m) {
  if (m.msg != WM_PAINT) return 0;
  // The block the bitmap header describes, never more than the buffer holds.
  const PixelImage& buffer = Converter.LogoSourceBuffer;
  const int width = std::min(Converter.PreviewBitmapInfo.Width, buffer.Width());
  // The header's height is negative for rows stored top first, so -300 means 300 rows. A positive
  // height turns negative here and nothing is painted.
  const int height = std::min(-Converter.PreviewBitmapInfo.Height, buffer.Height());
  if (width <= 0 || height <= 0) return 1;
  const Rect client = GetClientRect(pane);
  // The buffer's full width is passed beside the picture's own, so that rows are found correctly
  // when the picture is narrower than the buffer.
  m.canvas->StretchHalftone(client, {buffer.FirstPixel(), width, height, buffer.Width(), false});
  return 1;
}

}  // namespace qvx

// Returns 0 on every path, so the result does not tell a refused start from a normal exit.
int32_t EMBLEMER(int32_t first, uint32_t guard) {
  using namespace qvx;
  if (guard != kEmblemerGuard) return 0;
  if (!ui::InitUi()) return 0;
  if (!CreateSourceBuffer()) {
    MessageBox(kNoWindow, "There is not enough memory for the logo picture.", kConverterCaption,
               MB_OK | MB_ICONERROR);
    return 0;
  }
  Converter.HandCursor = LoadCursorResource("h_point");
  Converter.ImageFolder = platform::WithOneTrailingSlash(platform::CurrentFolder());
  const Window dialog = BuildConverterDialog();
  FillImageList(dialog);
  const std::string first_name = SelectedName(dialog);
  if (first_name.empty()) {
    ShowEmptySource();
  } else {
    // Needs no repaint, unlike LoadNamedPicture, because the preview is not shown until RunModal
    // starts the dialog.
    SetWindowText(GetDlgItem(dialog, kConverterSizeLabel),
                  LoadLogoSource(Converter.ImageFolder, first_name));
  }
  RunModal(dialog, ConverterDialogProc);
  return 0;
}
