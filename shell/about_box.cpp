/*
 * Builds the dialog control by control, then runs it modally with a procedure that handles the
 * hand cursor over the links and the clicks on them. The control ids join the two halves: the
 * builder gives them to the links, and the procedure and IsLink recognise the links by them.
 */
#include "shell/about_box.h"

#include "platform/process.h"
#include "shell/product_texts.h"
#include "shell/shell_state.h"

namespace qvx {

using namespace ui;

namespace {

constexpr uint32_t kAboutBack = RGB(20, 50, 195);
constexpr uint32_t kLinkText = RGB(220, 210, 120);
constexpr uint32_t kLinkBack = RGB(0, 0, 127);

// The kNoWindow test comes first, so that a message without a source control cannot match a lookup
// that found nothing.
bool IsLink(Window dialog, Window control) {
  return control != kNoWindow && (control == GetDlgItem(dialog, kAboutMailLink) ||
                                  control == GetDlgItem(dialog, kAboutWebLink));
}

}  // namespace

void ShowAboutDialog() {
  Window dlg = CreateDialog({"Orbivista", 0, 0, 210, 220, WS_CAPTION | WS_SYSMENU, 0, true},
                            Shell.MainWindows[kMainWindow]);
  SetColours(dlg, RGB(255, 0, 0), kAboutBack);
  SetIcon(dlg, LoadIconResource("VIDEO"));
  CreateControl(dlg, {ControlClass::Static, -1, "VIDEO", 10, 5, 20, 20, SS_ICON | SS_SUNKEN, 0});
  Window text = CreateControl(
      dlg, {ControlClass::Static, kAboutTextLabel,
            MakerCompanyLine() + "\n Vexa Fisheye Redurud\nPanorama stitcher " + kVersionText, 47,
            5, 136, 30, SS_CENTER, 0});
  SetColours(text, RGB(180, 170, 95), kAboutBack);
  CreateControl(dlg, {ControlClass::Static, -1, "", 10, 35, 190, 2, SS_ETCHEDHORZ, 0});
  // The picture at its natural size, 244 x 212 pixels.
  CreateControl(dlg, {ControlClass::Static, -1, "ABOUT", 5, 40, 163, 131, SS_BITMAP, 0});
  // SS_NOTIFY makes a static control report clicks as STN_CLICKED; without it the links would not
  // react.
  const uint32_t linkStyle = SS_CENTER | SS_SUNKEN | SS_NOTIFY;
  Window web = CreateControl(
      dlg, {ControlClass::Static, kAboutWebLink, MakerHomePage(), 70, 169, 141, 11, linkStyle, 0});
  SetColours(web, kLinkText, kLinkBack);
  Window mail = CreateControl(
      dlg, {ControlClass::Static, kAboutMailLink, "email: RI Zov.", 0, 169, 70, 11, linkStyle, 0});
  SetColours(mail, kLinkText, kLinkBack);
  RunModal(dlg, AboutDialogProc);
}

intptr_t AboutDialogProc(Window window, const Message& m) {
  if (m.msg == WM_SETCURSOR && IsLink(window, m.source)) {
    SetCursor(Shell.Cursors.HPoint);
    // Nonzero marks the cursor as set; after 0 the default handling would put the ordinary one
    // back.
    return 1;
  }
  if (m.msg == WM_COMMAND && m.code == STN_CLICKED) {
    if (m.id == kAboutMailLink) platform::OpenLink("mailto:" + MakerMailAddress());
    if (m.id == kAboutWebLink) platform::OpenLink(MakerHomePage());
  }
  return 0;
}

}  // namespace qvx
