// Message boxes, file dialogs and the folder picker. Each first looks for an answer
// scripted by the automation interface; without one it shows the real dialog (FLTK's
// own file chooser, never the GTK one).
#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/files.h"
#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace qvx::ui {
namespace detail {
namespace {

// The icon of a message box's style: MB_ICONERROR 0x10, MB_ICONQUESTION 0x20,
// MB_ICONWARNING 0x30, MB_ICONINFORMATION 0x40.
std::optional<StandardIcon> IconOfStyle(uint32_t style) {
  switch (style & 0xF0) {
    case MB_ICONERROR:
      return StandardIcon::Error;
    case MB_ICONQUESTION:
      return StandardIcon::Question;
    case MB_ICONWARNING:
      return StandardIcon::Warning;
    case MB_ICONINFORMATION:
      return StandardIcon::Information;
    default:
      return std::nullopt;
  }
}

// The icon's place: 32 x 32 pixels, in dialog units.
constexpr int kIconWidthDu = 22, kIconHeightDu = 20;

intptr_t MessageBoxProc(Window window, const Message& m) {
  if (m.msg == WM_COMMAND && m.code == BN_CLICKED) EndDialog(window, m.id);
  return 0;
}

// "*.INI" as FLTK's matcher reads it without regard to case: "*.[Ii][Nn][Ii]".
std::string CaseInsensitivePattern(const std::string& pattern) {
  std::string out;
  for (char c : pattern) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      out += '[';
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

// A filter's description as FLTK's chooser can take it. The chooser shows each entry as
// "description (pattern)" and reads the pattern from the entry's first '(' to its last
// ')', so a description that names its pattern itself ("JPG files (*.jpg)") would spoil
// the pattern and the list would show no file: the chooser writes that trailing part
// itself, and any other parentheses become brackets.
std::string ChooserDescription(std::string description) {
  const size_t open = description.rfind('(');
  if (open != std::string::npos && description.back() == ')') description.erase(open);
  std::replace(description.begin(), description.end(), '(', '[');
  std::replace(description.begin(), description.end(), ')', ']');
  return description;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// Runs FLTK's chooser with the owner disabled, as a modal dialog of it.
int RunChooser(Fl_Native_File_Chooser& chooser, Window owner) {
  Record* o = Find(owner);
  if (o) o->disabledByModal++;
  int rc = chooser.show();
  if ((o = Find(owner))) o->disabledByModal--;
  return rc;
}

}  // namespace
}  // namespace detail

using namespace detail;

int MessageBox(Window owner, std::string_view text, std::string_view caption, uint32_t style) {
  Script& script = ui_state.script;
  script.messageBoxes.push_back(std::string(caption) + "|" + std::string(text) + "|" +
                                std::to_string(style));
  if (!script.messageBoxAnswers.empty()) {
    int answer = script.messageBoxAnswers.front();
    script.messageBoxAnswers.pop_front();
    return answer;
  }
  std::vector<std::pair<int, const char*>> buttons;
  switch (style & 0xF) {
    case MB_OKCANCEL:
      buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
      break;
    case MB_YESNO:
      buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}};
      break;
    default:
      buttons = {{IDOK, "OK"}};
      break;
  }
  std::optional<StandardIcon> icon = IconOfStyle(style);
  // Size the box from the text and the icon, in dialog units.
  std::string body;
  for (char c : text)
    if (c != '\r') body += c;
  ApplyFont(ui_state.defaultFont);
  int tw = 0, th = 0;
  fl_measure(body.c_str(), tw, th, 0);
  int textW = tw * 2 / 3 + 4, textH = th * 8 / 13 + 2;
  const int textX = icon ? 10 + kIconWidthDu + 8 : 10;
  const int top = icon ? std::max(textH, kIconHeightDu) : textH;
  int buttonsW = static_cast<int>(buttons.size()) * 56;
  int width = std::max({textX + textW + 10, buttonsW + 20, 120});
  int height = top + 44;
  Window box = CreateDialog({std::string(caption), 0, 0, width, height, WS_CAPTION | WS_SYSMENU,
                             (style & MB_TOPMOST) ? WS_EX_TOPMOST : 0u, true},
                            owner);
  if (icon) {
    Window picture = CreateControl(box, {ControlClass::Static, kMessageBoxIconId, "", 10, 10,
                                         kIconWidthDu, kIconHeightDu, SS_ICON, 0});
    SetStaticImage(picture, LoadStandardIcon(*icon));
  }
  const int textY = 10 + (top - textH) / 2;  // a short text stands beside the icon's middle
  CreateControl(
      box, {ControlClass::Static, -1, std::string(text), textX, textY, textW, textH, SS_LEFT, 0});
  int x = (width - buttonsW) / 2 + 3;
  for (auto& [id, label] : buttons) {
    CreateControl(
        box, {ControlClass::Button, id, label, x, top + 20, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0});
    x += 56;
  }
  int result = static_cast<int>(RunModal(box, MessageBoxProc));
  if (result == IDCANCEL && (style & 0xF) == MB_YESNO) return IDNO;
  if (result == IDCANCEL && (style & 0xF) == MB_OK) return IDOK;
  return result;
}

std::optional<std::string> RunFileDialog(const FileDialogRequest& request) {
  Script& script = ui_state.script;
  script.fileRequests.push_back(request);
  std::optional<std::string> name;
  if (!script.fileAnswers.empty()) {
    name = script.fileAnswers.front();
    script.fileAnswers.pop_front();
  } else {
    Fl_Native_File_Chooser chooser;
    chooser.type(request.save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE
                              : Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.title(request.title.c_str());
    std::string filter;
    for (const FileFilter& f : request.filters)
      filter += ChooserDescription(f.description) + "\t" + CaseInsensitivePattern(f.pattern) + "\n";
    if (!filter.empty()) chooser.filter(filter.c_str());
    std::string folder =
        request.initialFolder.empty() ? platform::CurrentFolder() : request.initialFolder;
    chooser.directory(folder.c_str());
    if (!request.initialName.empty()) chooser.preset_file(request.initialName.c_str());
    for (;;) {
      if (RunChooser(chooser, request.owner) != 0 || !chooser.filename()) return std::nullopt;
      name = chooser.filename();
      if (request.save || !request.mustExist || platform::FileExists(*name)) break;
    }
  }
  if (name && request.save && !request.defaultExtension.empty()) {
    size_t slash = name->rfind('/');
    std::string_view last =
        std::string_view(*name).substr(slash == std::string::npos ? 0 : slash + 1);
    if (last.find('.') == std::string_view::npos) *name += "." + request.defaultExtension;
  }
  return name;
}

std::optional<std::string> BrowseForFolder(Window owner, std::string_view title,
                                           std::string_view startFolder) {
  Script& script = ui_state.script;
  script.folderRequests.push_back(std::string(title) + "|" + std::string(startFolder));
  if (!script.folderAnswers.empty()) {
    std::optional<std::string> answer = script.folderAnswers.front();
    script.folderAnswers.pop_front();
    if (answer) return WithoutTrailingSlashes(*answer);
    return std::nullopt;
  }
  Fl_Native_File_Chooser chooser;
  chooser.type(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
  std::string caption(title);
  chooser.title(caption.c_str());
  std::string start = WithoutTrailingSlashes(startFolder.empty() ? platform::CurrentFolder()
                                                                 : std::string(startFolder));
  chooser.directory(start.c_str());
  if (RunChooser(chooser, owner) != 0 || !chooser.filename()) return std::nullopt;
  return WithoutTrailingSlashes(chooser.filename());
}

}  // namespace qvx::ui
