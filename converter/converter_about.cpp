// The converter's about box: the maker's notice, the converter's picture and two links.
// The maker's company, web page and mail address are build settings (CMakeLists.txt).
#include "converter/converter_dialog.h"
#include "converter/converter_state.h"
#include "platform/process.h"

namespace qvx::converter {

using namespace ui;

namespace {

bool IsLink(Window dialog, Window control) {
  return control != kNoWindow &&
         (control == GetDlgItem(dialog, kAboutMail) || control == GetDlgItem(dialog, kAboutWeb));
}

}  // namespace

void ShowAboutBox(Window owner) {
  const Window dlg =
      CreateDialog({"About", 0, 0, 210, 180, WS_CAPTION | WS_SYSMENU, 0, true}, owner);
  SetIcon(dlg, LoadIconResource("Video"));
  CreateControl(dlg, {ControlClass::Static, -1, "VIDEO", 10, 5, 20, 20, SS_ICON, 0});
  CreateControl(dlg, {ControlClass::Static, kAboutNotice,
                      std::string(QVX_MAKER_COMPANY) +
                          "\nOrbivista Logo Converter Utility\nround logos into nadir bands",
                      40, 5, 165, 30, SS_CENTER, 0});
  CreateControl(dlg, {ControlClass::Static, -1, "", 5, 37, 200, 2, SS_ETCHEDHORZ, 0});
  // The picture at its natural size, 244 x 200 pixels.
  CreateControl(dlg, {ControlClass::Static, -1, "EMBLEMER", 24, 42, 163, 123, SS_BITMAP, 0});
  const uint32_t link = SS_CENTER | SS_SUNKEN | SS_NOTIFY;
  CreateControl(dlg, {ControlClass::Static, kAboutWeb, QVX_MAKER_WEB, 70, 169, 141, 11, link, 0});
  CreateControl(dlg, {ControlClass::Static, kAboutMail, "email: RI Zov.", 0, 169, 70, 11, link, 0});
  RunModal(dlg, AboutDialogProc);
}

intptr_t AboutDialogProc(Window dialog, const Message& m) {
  if (m.msg == WM_SETCURSOR && IsLink(dialog, m.source)) {
    SetCursor(Converter.HandCursor);
    return 1;
  }
  if (m.msg == WM_COMMAND && m.code == STN_CLICKED) {
    if (m.id == kAboutMail) platform::OpenLink(std::string("mailto:") + QVX_MAKER_MAIL);
    if (m.id == kAboutWeb) platform::OpenLink(QVX_MAKER_WEB);
  }
  return 0;
}

}  // namespace qvx::converter
