#include "shell/logo_dialog.h"

#include <cstring>
#include <new>

#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "codecs/picture_file_bound.h"
#include "engine/compose.h"
#include "engine/host.h"
#include "engine/state.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "shell/gradient_button.h"
#include "shell/logo_strip.h"
#include "shell/main_window.h"
#include "shell/set_dialog.h"
#include "shell/set_names.h"
#include "shell/shell_state.h"
#include "shell/ui_services.h"

namespace qvx {

using namespace ui;

LogoDialogData LogoDialog;

namespace {

constexpr uint32_t kLabelText = RGB(50, 60, 100);
// How the dialog ended, for what follows it.
constexpr intptr_t kLogoSelected = 100, kLogoCleaned = 101;

Window Item(Window dialog, int id) {
  return GetDlgItem(dialog, id);
}

Window BuildLogoDialog() {
  const Window dialog = CreateDialog(
      {"Add a logo:   " + Shell.LogoFolder, 94, -11, 582, 198, WS_CAPTION | WS_SYSMENU},
      Shell.MainWindows[kMainWindow]);
  SetIcon(dialog, LoadIconResource("Video"));
  SetColours(dialog, RGB(255, 0, 0), RGB(180, 180, 160));
  const Window pane = CreateChildDialog(dialog, 5, 18, 572, 40,
                                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPCHILDREN);
  SetColours(pane, kDefaultColour, RGB(0, 0, 0));
  LogoDialog.LogoPreviewHandle = pane;

  auto control = [&](ControlClass cls, int id, const std::string& text, int x, int y, int w, int h,
                     uint32_t style, uint32_t exStyle = 0) {
    return CreateControl(dialog, {cls, id, text, x, y, w, h, style, exStyle});
  };
  SetColours(control(ControlClass::ListBox, kLogoFileList, "", 5, 78, 300, 130,
                     LBS_SORT | LBS_NOTIFY | LBS_DISABLENOSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE),
             RGB(0, 0, 0), RGB(200, 200, 150));
  SetColours(control(ControlClass::Static, kLogoTitleLabel, "Logotype Image", 10, 5, 80, 11, 0),
             kLabelText, kTransparent);
  SetColours(control(ControlClass::Static, kLogoListLabel, "The list of a Logotype Images", 85, 64,
                     120, 11, 0),
             kLabelText, kTransparent);
  SetColours(control(ControlClass::Static, kLogoSizeLabel, kLogoNoSizeText, 470, 147, 100, 11,
                     SS_CENTER | SS_SUNKEN),
             RGB(0, 255, 0), RGB(0, 0, 0));
  control(ControlClass::Button, kLogoBrowseButton, "Browse...", 10, 63, 70, 12, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  control(ControlClass::Button, kLogoSelectButton, "Select Image", 470, 160, 100, 12, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  control(ControlClass::Button, kLogoExitButton, "Exit", 470, 175, 100, 12, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  control(ControlClass::Button, kLogoCleanButton, "Clean", 368, 175, 100, 12, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  return dialog;
}

void RepaintPane() {
  InvalidateRect(LogoDialog.LogoPreviewHandle, nullptr, true);
  UpdateWindow(LogoDialog.LogoPreviewHandle);
}

void ForgetLogoPicture() {
  Logo.LogoWidth = 0;
  Logo.LogoHeight = 0;
  Logo.LogoPicture.clear();
  Logo.LogoPath.clear();
}

void BrowseLogoFolder(Window dialog) {
  const std::optional<std::string> folder =
      BrowseForFolder(dialog, kFolderPickerTitle, Shell.LogoFolder);
  if (!folder) return;
  Shell.LogoFolder = platform::WithOneTrailingSlash(*folder);
  ListImageFiles(dialog, 1);
  Decoded.DecodedPicture.Clear();
  RepaintPane();
}

// A file refused as a logo: no picture is chosen, the size label says `sizeText` and a
// message names the file and why.
void RefuseLogoPicture(Window dialog, const std::string& sizeText, const std::string& message) {
  ForgetLogoPicture();
  RepaintPane();
  SetWindowText(Item(dialog, kLogoSizeLabel), sizeText);
  MessageBox(dialog, message, "Add a logo", MB_OK | MB_ICONWARNING);
}

void RefuseLogoPicture(Window dialog, const std::string& path, const DecodeReport& report) {
  RefuseLogoPicture(dialog, LogoRefusedText(report), LogoRefusalMessage(path, report));
}

// Whether the file at `path`, whose header was read into `header`, may be read whole: not
// when it is longer than a picture of the header's size can be (MostPictureFileBytes);
// then it is refused, as no picture when its header gave no size.
bool LengthFitsHeader(Window dialog, const std::string& path, const DecodeReport& header) {
  const int64_t fileBytes = platform::FileSize(path);
  if (fileBytes <= MostPictureFileBytes(header.width, header.height)) return true;
  if (header.width <= 0) {
    RefuseLogoPicture(dialog, path, {.problem = DecodeProblem::NotAPicture});
  } else {
    RefuseLogoPicture(dialog, kLogoNoSizeText, LogoTooLongMessage(path, fileBytes, header));
  }
  return false;
}

// The decoded picture's cells as LogoPicture; false when the memory cannot be had (the
// old picture is released first, so that the two never need memory at once).
bool CopyDecodedIntoLogo(const std::string& path) {
  const int width = Decoded.DecodedWidth;
  const int height = Decoded.DecodedHeight;
  const size_t bytes = static_cast<size_t>(width) * (height + 2) * 4;
  ForgetLogoPicture();
  Logo.LogoPicture.shrink_to_fit();
  try {
    Logo.LogoPicture.resize(bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memcpy(Logo.LogoPicture.data(), Decoded.DecodedPicture.FirstPixel(), bytes);
  Logo.LogoWidth = width;
  Logo.LogoHeight = height;
  Logo.LogoPath = path;
  return true;
}

// The picture of the selected list entry becomes the logo. A file refused from its
// header (a size no picture has, beyond the limits, or far more than its bytes hold) or
// from its length, one that cannot be decoded, or one too large for the memory leaves no
// picture chosen. A damaged picture is chosen, and the user is warned that part of it is
// missing before it can be stamped.
void ChooseListedPicture(Window dialog) {
  SetCursor(LoadStandardCursor(StandardCursor::Wait));
  const Window list = Item(dialog, kLogoFileList);
  const std::string name = GetItemText(list, GetCurSel(list));
  const std::string path = OnDiskPath(Shell.LogoFolder + name);
  if (name.empty() || !platform::FileExists(path)) return;
  if (!PictureHeaderAcceptable(path, Decoded.Report)) {
    RefuseLogoPicture(dialog, path, Decoded.Report);
    return;
  }
  if (!LengthFitsHeader(dialog, path, Decoded.Report)) return;
  if (!DecodePictureFile(path)) {
    RefuseLogoPicture(dialog, path, Decoded.Report);
    return;
  }
  if (!CopyDecodedIntoLogo(path)) {
    RefuseLogoPicture(dialog, path,
                      {.problem = DecodeProblem::OutOfMemory,
                       .width = Decoded.DecodedWidth,
                       .height = Decoded.DecodedHeight});
    return;
  }
  RepaintPane();
  SetWindowText(Item(dialog, kLogoSizeLabel), LogoSizeText(Logo.LogoWidth, Logo.LogoHeight));
  if (Decoded.Report.damaged)
    MessageBox(dialog, DamagedLogoText(path), "Warning", MB_OK | MB_ICONWARNING);
}

}  // namespace

std::string LogoSizeText(int width, int height) {
  return "Size of Image : " + std::to_string(width) + "x" + std::to_string(height);
}

std::string LogoRefusedText(const DecodeReport& report) {
  return report.problem == DecodeProblem::NotAPicture ? kLogoUnreadableText : kLogoNoSizeText;
}

std::string LogoRefusalMessage(const std::string& path, const DecodeReport& report) {
  const std::string cause = DecodeProblemText(report);
  return "The picture cannot be used as a logo:\n\"" + path + "\" " +
         (cause.empty() ? "cannot be read as a picture" : cause) + ".";
}

std::string LogoTooLongMessage(const std::string& path, int64_t fileBytes,
                               const DecodeReport& header) {
  return "The picture cannot be used as a logo:\n\"" + path + "\" is " + std::to_string(fileBytes) +
         " bytes, far more than a picture of " + std::to_string(header.width) + " x " +
         std::to_string(header.height) + " pixels takes.";
}

std::string DamagedLogoText(const std::string& path) {
  return "\"" + path + "\" " + DecodeProblemText({.damaged = true}) + ".";
}

intptr_t LogoPreviewPaintProc(Window pane, const Message& m) {
  if (m.msg != WM_PAINT || Logo.LogoWidth <= 0 || Logo.LogoHeight <= 0) return 0;
  if (Logo.LogoWidth > 2 * static_cast<int64_t>(Logo.LogoHeight)) {
    const Rect client = GetClientRect(pane);
    m.canvas->StretchHalftone(client, {reinterpret_cast<const uint32_t*>(Logo.LogoPicture.data()),
                                       Logo.LogoWidth, Logo.LogoHeight, Logo.LogoWidth, true});
  } else {
    m.canvas->TextOut(kNotALogoX, kNotALogoY, kNotALogoText);
  }
  return 0;
}

intptr_t AddLogoDialogProc(Window dialog, const Message& m) {
  switch (m.msg) {
    case WM_DRAWITEM:
      if (m.id == kLogoBrowseButton || m.id == kLogoSelectButton || m.id == kLogoExitButton ||
          m.id == kLogoCleanButton) {
        DrawGradientButton(m);
        return 0;
      }
      return 1;
    case WM_SYSCOMMAND:
      if (m.code == SC_CLOSE) PlayResourceSound("mouse", "sound11");
      return 0;  // the close box ends the dialog and changes nothing else
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  if (m.id == kLogoFileList && m.code == LBN_SELCHANGE) {
    ChooseListedPicture(dialog);
    return 0;
  }
  if (m.code != BN_CLICKED) return 0;
  PlayResourceSound("mouse", "sound11");
  switch (m.id) {
    case kLogoBrowseButton:
      BrowseLogoFolder(dialog);
      break;
    case kLogoExitButton:
      ForgetLogoPicture();
      EndDialog(dialog, IDCANCEL);
      break;
    case kLogoSelectButton:
      Logo.LogoSelected = 1;
      EndDialog(dialog, kLogoSelected);
      break;
    case kLogoCleanButton:
      ForgetLogoPicture();
      Logo.LogoStrip.clear();
      Logo.BandPicture.clear();
      EndDialog(dialog, kLogoCleaned);
      break;
    default:
      break;
  }
  return 0;
}

void AddLogoDialog() {
  const Window dialog = BuildLogoDialog();
  Decoded.DecodedPicture.Clear();
  ListImageFiles(dialog, 1);
  ShowModeless(LogoDialog.LogoPreviewHandle, LogoPreviewPaintProc);
  const intptr_t result = RunModal(dialog, AddLogoDialogProc);
  LogoDialog.LogoPreviewHandle = kNoWindow;
  if (result == kLogoSelected) {
    UpdateToolsPanels();
    TheHost().RefreshPanoramaView();
    ApplyLogo();
  } else if (result == kLogoCleaned && !Engine.Panorama.Empty()) {
    ComposePanorama();
  }
}

}  // namespace qvx
