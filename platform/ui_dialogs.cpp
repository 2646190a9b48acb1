// Message boxes, file dialogs and the folder picker. Each first looks for an answer
// scripted by the automation interface; without one it shows the real dialog, built from
// the layer's own controls.
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>

#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/blanks.h"
#include "platform/files.h"
#include "platform/memory.h"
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

// The pixel width of a text as a label draws it in the current font (tabs and control
// characters expanded as drawn), without wrapping.
int DrawnWidth(const std::string& text) {
  int w = 0, h = 0;
  fl_measure(text.c_str(), w, h, 0);
  return w;
}

// The longest start of `word` (at least one character, never part of a UTF-8 sequence)
// that is no wider than `maxWidth` pixels.
size_t FittingPrefix(const std::string& word, int maxWidth) {
  std::vector<size_t> ends;  // the end of each character
  for (size_t i = 1; i <= word.size(); ++i)
    if (i == word.size() || (static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) ends.push_back(i);
  size_t low = 0, high = ends.size() - 1;  // ends[low] fits or is the first character
  while (low < high) {
    const size_t middle = (low + high + 1) / 2;
    if (DrawnWidth(word.substr(0, ends[middle])) <= maxWidth)
      low = middle;
    else
      high = middle - 1;
  }
  return ends[low];
}

// The text broken into lines no wider than `maxWidth` pixels in the current font: each
// line of the text wraps at the last blank that fits, and a word wider than a line alone
// (a long path) is broken where the line ends. Carriage returns are dropped.
std::vector<std::string> WrappedLines(std::string_view text, int maxWidth) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line;
    bool begun = false;
    size_t wordStart = start;
    while (true) {
      const size_t wordEnd = std::min(text.find(' ', wordStart), end);
      std::string word;
      for (char c : text.substr(wordStart, wordEnd - wordStart))
        if (c != '\r') word += c;
      if (begun && DrawnWidth(line + ' ' + word) <= maxWidth) {
        line += ' ' + word;
      } else {
        if (begun) lines.push_back(std::move(line));
        while (word.size() > 1 && DrawnWidth(word) > maxWidth) {
          const size_t cut = FittingPrefix(word, maxWidth);
          lines.push_back(word.substr(0, cut));
          word.erase(0, cut);
        }
        line = std::move(word);
        begun = true;
      }
      if (wordEnd == end) break;
      wordStart = wordEnd + 1;
    }
    lines.push_back(std::move(line));
    if (end == text.size()) return lines;
    start = end + 1;
  }
}

// A message box's parts in dialog units, and its text with the line breaks it is shown
// with.
struct MessageBoxLayout {
  std::string text;
  int textX = 0, textY = 0, textWidth = 0, textHeight = 0;
  int top = 0;  // the height of the text or of the icon beside it, whichever is taller
  int width = 0, height = 0;
};

// A window manager's title bar draws a title in a bold sans face of about 8 points.
constexpr Fl_Font kTitleBarFont = FL_HELVETICA_BOLD;
constexpr Fl_Fontsize kTitleBarFontSize = 11;

// The room that a window manager's title bar needs for a title: the title centred between
// the window's icon and its buttons (about 60 pixels on either side).
int TitleBarWidth(std::string_view caption) {
  fl_font(kTitleBarFont, kTitleBarFontSize);
  return static_cast<int>(fl_width(caption.data(), static_cast<int>(caption.size()))) + 2 * 60;
}

// Lays out a message box as the classic desktop does: the text wraps at five eighths of
// the screen's work area, and the box is wide enough for its text, its buttons and its
// title, and never wider than the work area.
MessageBoxLayout LayOutMessageBox(std::string_view text, std::string_view caption, int buttonCount,
                                  bool icon) {
  MessageBoxLayout l;
  ApplyFont(ui_state.defaultFont);
  const std::vector<std::string> lines = WrappedLines(text, Fl::w() * 5 / 8);
  for (size_t i = 0; i < lines.size(); ++i)
    l.text += (i ? "\n" : "") + lines[i];
  int tw = 0, th = 0;
  fl_measure(l.text.c_str(), tw, th, 0);
  l.textWidth = tw * 2 / 3 + 4;
  l.textHeight = th * 8 / 13 + 2;
  l.textX = icon ? 10 + kIconWidthDu + 8 : 10;
  l.top = icon ? std::max(l.textHeight, kIconHeightDu) : l.textHeight;
  l.textY = 10 + (l.top - l.textHeight) / 2;  // a short text stands beside the icon's middle
  const int buttonsWidth = buttonCount * 56;
  l.width = std::min(std::max({l.textX + l.textWidth + 10, buttonsWidth + 20, 120,
                               TitleBarWidth(caption) * 2 / 3}),
                     Fl::w() * 2 / 3);
  l.height = l.top + 44;
  return l;
}

// Moves the focus `step` buttons on from the button that holds it, round the row.
void MoveAmongButtons(Window box, int step) {
  const Record* parent = Find(box);
  std::vector<Record*> buttons;  // in the order they were made, the row's
  for (auto& [handle, r] : ui_state.windows)
    if (r->parent == parent && r->control == ControlKind::PushButton) buttons.push_back(r.get());
  const auto focused = std::find_if(buttons.begin(), buttons.end(),
                                    [](const Record* b) { return b->widget == Fl::focus(); });
  if (focused == buttons.end()) return;
  const int count = static_cast<int>(buttons.size());
  const int next = (static_cast<int>(focused - buttons.begin()) + step + count) % count;
  buttons[static_cast<size_t>(next)]->widget->take_focus();
}

// A button answers with its id; Return presses the button that holds the focus (the
// layer's dialogs do). Tab and the arrow keys move the focus round the row of buttons: the
// toolkit moves it with Tab, Left and Right, the box with Up and Down.
intptr_t MessageBoxProc(Window window, const Message& m) {
  if (m.msg == WM_KEYDOWN && (m.code == VK_UP || m.code == VK_DOWN)) {
    MoveAmongButtons(window, m.code == VK_DOWN ? 1 : -1);
    return 1;
  }
  if (m.msg == WM_COMMAND && m.code == BN_CLICKED) EndDialog(window, m.id);
  return 0;
}

// ---- File and folder dialogs ---------------------------------------------------------
//
// The layer's own: the folder shown above a list of its folders ("../" first, each with a
// trailing '/') and of its files that match the pattern, a name field and, in a file
// dialog, the list of filters. A typed name is taken as it stands: an absolute path as
// typed, any other name relative to the folder shown. A name holding '*' or '?' is a
// pattern: the list shows what it matches in its folder and the dialog stays open; a
// folder opens; a file ends the dialog.

constexpr int kBrowserWidth = 300, kBrowserHeight = 184;

FileBrowser* BrowserOf(Window dialog) {
  auto it = ui_state.fileBrowsers.find(static_cast<uint32_t>(dialog));
  return it == ui_state.fileBrowsers.end() ? nullptr : &it->second;
}

std::string CaptionOf(const FileBrowser& b) {
  if (!b.request.title.empty()) return b.request.title;
  return b.request.save ? "Save As" : "Open";
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// The absolute path that `typed` names from `folder`: "." and ".." taken out, no trailing
// '/' (the root is "/").
std::string PathFrom(const std::string& folder, std::string_view typed) {
  const std::string whole = !typed.empty() && typed.front() == '/'
                                ? std::string(typed)
                                : platform::JoinPath(folder, typed);
  std::vector<std::string_view> parts;
  std::string_view rest = whole;
  while (!rest.empty()) {
    const size_t slash = std::min(rest.find('/'), rest.size());
    const std::string_view part = rest.substr(0, slash);
    rest.remove_prefix(std::min(slash + 1, rest.size()));
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string path;
  for (std::string_view part : parts)
    path.append("/").append(part);
  return path.empty() ? "/" : path;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The folder on disk that `path` names, in any spelling, or nothing.
std::optional<std::string> ExistingFolder(const std::string& path) {
  std::optional<std::string> resolved = platform::ResolvePath(path);
  if (!resolved || !platform::GetFileAttributes(*resolved).folder) return std::nullopt;
  return platform::WithoutTrailingSlashes(*resolved);
}

void ListFolder(Window dialog, const FileBrowser& b) {
  SetWindowText(GetDlgItem(dialog, kFileDialogFolder), b.folder);
  std::vector<std::string> folders, files;
  for (platform::FolderEntry& e : platform::ReadFolderEntries(b.folder)) {
    if (e.name.front() == '.') continue;  // hidden
    if (e.folder) folders.push_back(e.name + "/");
    if (e.plain && !b.folders && platform::MatchPattern(b.pattern, e.name))
      files.push_back(std::move(e.name));
  }
  std::sort(folders.begin(), folders.end(), LessIgnoringCase);
  std::sort(files.begin(), files.end(), LessIgnoringCase);
  std::vector<std::string> rows;
  if (b.folder != "/") rows.push_back("../");
  rows.insert(rows.end(), folders.begin(), folders.end());
  rows.insert(rows.end(), files.begin(), files.end());
  const Window list = GetDlgItem(dialog, kFileDialogList);
  ResetContent(list);
  AddStrings(list, std::move(rows));
}

void OpenFolder(Window dialog, FileBrowser& b, const std::string& folder) {
  b.folder = folder;
  ListFolder(dialog, b);
  if (b.folders) SetWindowText(GetDlgItem(dialog, kFileDialogName), folder);
}

void Refuse(Window dialog, const FileBrowser& b, const std::string& path, const char* why) {
  MessageBox(dialog, path + "\n" + why, CaptionOf(b), MB_OK | MB_ICONWARNING);
}

void Choose(Window dialog, FileBrowser& b, const std::string& path) {
  b.chosen = path;
  EndDialog(dialog, IDOK);
}

std::string SelectedRow(Window dialog) {
  const Window list = GetDlgItem(dialog, kFileDialogList);
  return GetItemText(list, GetCurSel(list));
}
bool IsFolderRow(const std::string& row) {
  return !row.empty() && row.back() == '/';
}

// The name that the name field's `text` stands for when the user typed it: without its
// leading and trailing blanks, unless something of exactly the typed name exists (then
// that is meant) or, in a save dialog, the name without them is another existing file:
// taking blanks away must never turn a save onto a file that the user did not name.
std::string TypedName(const FileBrowser& b, const std::string& text) {
  const std::string trimmed = TrimBlanks(text);
  if (trimmed == text || trimmed.empty()) return trimmed;
  if (platform::ResolvePath(PathFrom(b.folder, text))) return text;
  const platform::FileAttributes other = platform::GetFileAttributes(PathFrom(b.folder, trimmed));
  if (b.request.save && other.exists && !other.folder) return text;
  return trimmed;
}

// Save, Open or OK, or Enter: acts on the name field (or, from the list, on a folder row).
// A file picked from the list stands exactly as listed, blanks and wildcards included.
void Accept(Window dialog, FileBrowser& b) {
  const std::string row = SelectedRow(dialog);
  const std::string text = GetWindowText(GetDlgItem(dialog, kFileDialogName));
  if (!b.folders && !row.empty() && !IsFolderRow(row) && text == row) {
    Choose(dialog, b, PathFrom(b.folder, row));
    return;
  }
  const std::string typed = TypedName(b, text);
  if (IsFolderRow(row) && (typed.empty() || GetFocus() == GetDlgItem(dialog, kFileDialogList)) &&
      !b.folders) {
    if (std::optional<std::string> folder = ExistingFolder(PathFrom(b.folder, row)))
      OpenFolder(dialog, b, *folder);
    return;
  }
  if (typed.empty()) {
    if (b.folders) Choose(dialog, b, b.folder);
    return;
  }
  const std::string path = PathFrom(b.folder, typed);
  const std::string name = path.substr(path.rfind('/') + 1);
  if (!b.folders && HasWildcard(name)) {
    std::optional<std::string> folder = ExistingFolder(ParentOf(path));
    if (!folder) {
      Refuse(dialog, b, ParentOf(path), "Path does not exist.\nCheck the path and try again.");
      return;
    }
    b.pattern = name;
    OpenFolder(dialog, b, *folder);
    SetWindowText(GetDlgItem(dialog, kFileDialogName), name);
    return;
  }
  if (std::optional<std::string> folder = ExistingFolder(path)) {
    if (b.folders) {
      Choose(dialog, b, *folder);
      return;
    }
    OpenFolder(dialog, b, *folder);
    SetWindowText(GetDlgItem(dialog, kFileDialogName), "");
    return;
  }
  if (b.folders || !ExistingFolder(ParentOf(path))) {
    Refuse(dialog, b, b.folders ? path : ParentOf(path),
           "Path does not exist.\nCheck the path and try again.");
    return;
  }
  if (!b.request.save && b.request.mustExist && !platform::FileExists(path)) {
    Refuse(dialog, b, path, "File not found.\nCheck the file name and try again.");
    return;
  }
  // Typed with a trailing '/' but no such folder: no file is meant.
  if (typed.back() == '/') {
    Refuse(dialog, b, path, "Path does not exist.\nCheck the path and try again.");
    return;
  }
  Choose(dialog, b, path);
}

// A row picked: a file's name goes into the name field (a folder's path, in a folder picker).
void RowPicked(Window dialog, FileBrowser& b, bool twice) {
  const std::string row = SelectedRow(dialog);
  if (row.empty()) return;
  const Window name = GetDlgItem(dialog, kFileDialogName);
  if (IsFolderRow(row)) {
    const std::string path = PathFrom(b.folder, row);
    if (twice) {
      if (std::optional<std::string> folder = ExistingFolder(path)) OpenFolder(dialog, b, *folder);
    } else if (b.folders) {
      SetWindowText(name, path);
    }
    return;
  }
  SetWindowText(name, row);
  if (twice) Accept(dialog, b);
}

// The name field has the focus, its text selected, so that typing replaces it.
void FocusName(Window dialog) {
  const Window name = GetDlgItem(dialog, kFileDialogName);
  if (name == kNoWindow) return;
  SetFocus(name);
  if (Record* r = Find(name)) {
    auto* input = static_cast<Fl_Input*>(r->widget);
    input->position(input->size(), 0);
  }
}

intptr_t FileBrowserProc(Window dialog, const Message& m) {
  FileBrowser* b = BrowserOf(dialog);
  if (!b) return 0;
  if (m.msg == WM_INITDIALOG) {
    PostTask([dialog] { FocusName(dialog); });
    return 1;
  }
  if (m.msg != WM_COMMAND) return 0;
  switch (m.id) {
    case IDOK:
      Accept(dialog, *b);
      return 1;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return 1;
    case kFileDialogList:
      if (m.code == LBN_SELCHANGE || m.code == LBN_DBLCLK)
        RowPicked(dialog, *b, m.code == LBN_DBLCLK);
      return 1;
    case kFileDialogType:
      if (m.code == CBN_SELCHANGE) {
        const int index = GetCurSel(GetDlgItem(dialog, kFileDialogType));
        if (index >= 0 && index < static_cast<int>(b->request.filters.size())) {
          b->pattern = b->request.filters[static_cast<size_t>(index)].pattern;
          ListFolder(dialog, *b);
        }
      }
      return 1;
  }
  return 0;
}

// Builds the dialog for `b`, runs it and gives what was chosen.
std::optional<std::string> RunBrowser(FileBrowser b) {
  const Window dialog = CreateDialog(
      {CaptionOf(b), 0, 0, kBrowserWidth, kBrowserHeight, WS_CAPTION | WS_SYSMENU, 0, true},
      b.request.owner);
  auto control = [dialog](ControlClass cls, int id, const std::string& text, int x, int y, int w,
                          int h, uint32_t style, uint32_t exStyle = 0) {
    return CreateControl(dialog, {cls, id, text, x, y, w, h, style, exStyle});
  };
  control(ControlClass::Static, -1,
          b.folders        ? "Look in:"
          : b.request.save ? "Save in:"
                           : "Look in:",
          6, 7, 40, 10, SS_LEFT);
  control(ControlClass::Static, kFileDialogFolder, "", 48, 5, 246, 12, SS_LEFT | SS_SUNKEN);
  control(ControlClass::ListBox, kFileDialogList, "", 6, 22, 288, 120,
          LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
  control(ControlClass::Static, -1, b.folders ? "Folder:" : "File name:", 6, 149, 50, 10, SS_LEFT);
  control(ControlClass::Edit, kFileDialogName, b.folders ? b.folder : b.request.initialName, 58,
          147, 176, 12, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
  if (!b.folders) {
    control(ControlClass::Static, -1, b.request.save ? "Save as type:" : "Files of type:", 6, 165,
            50, 10, SS_LEFT);
    const Window types = control(ControlClass::ComboBox, kFileDialogType, "", 58, 163, 176, 60,
                                 CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
    for (const FileFilter& f : b.request.filters)
      AddString(types, f.description);
    SetCurSel(types, 0);
  }
  control(ControlClass::Button, IDOK,
          b.folders        ? "OK"
          : b.request.save ? "&Save"
                           : "&Open",
          240, 146, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
  control(ControlClass::Button, IDCANCEL, "Cancel", 240, 163, 54, 14, BS_PUSHBUTTON | WS_TABSTOP);

  const uint32_t key = static_cast<uint32_t>(dialog);
  FileBrowser& shown = ui_state.fileBrowsers[key] = std::move(b);
  ListFolder(dialog, shown);
  RunModal(dialog, FileBrowserProc);
  auto it = ui_state.fileBrowsers.find(key);
  if (it == ui_state.fileBrowsers.end()) return std::nullopt;
  std::optional<std::string> chosen = std::move(it->second.chosen);
  ui_state.fileBrowsers.erase(it);
  return chosen;
}

// The folder a dialog starts in: `asked` when it is one, else the current folder.
std::string StartFolder(std::string_view asked) {
  const std::string current = platform::CurrentFolder();
  if (asked.empty()) return current;
  return ExistingFolder(PathFrom(current, asked)).value_or(current);
}

// ---- A box when memory has run out -----------------------------------------------------
//
// A box is often shown because memory has run out ("Not enough memory", "The logo band was
// not saved"). The toolkit opens a font the first time it draws in it, through fontconfig,
// which needs memory then and ends the program when it finds none; so the fonts a box draws
// in, with the glyphs of its texts, and its icons are loaded at the layer's start. The
// box's windows and controls take address space that the layer holds in reserve from its
// start: given back while a box is shown, taken again afterwards.

constexpr size_t kBoxReserveBytes = size_t{4} << 20;
constexpr const char* kPrintableAscii =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

void TakeBoxReserve() {
  if (ui_state.boxReserve) return;
  void* block = mmap(nullptr, kBoxReserveBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block != MAP_FAILED) ui_state.boxReserve = block;
}

void GiveBackBoxReserve() {
  if (!ui_state.boxReserve) return;
  munmap(ui_state.boxReserve, kBoxReserveBytes);
  ui_state.boxReserve = nullptr;
}

// The reserve given back for the length of a box, and taken again when it ends.
class BoxReserveScope {
 public:
  BoxReserveScope() { GiveBackBoxReserve(); }
  ~BoxReserveScope() { TakeBoxReserve(); }
  BoxReserveScope(const BoxReserveScope&) = delete;
  BoxReserveScope& operator=(const BoxReserveScope&) = delete;
};

// ---- The toolkit's errors ------------------------------------------------------------
//
// The toolkit reports errors through Fl::error and Fl::fatal, and in one case ends the
// program itself right after Fl::error: a font it cannot open, which is how it meets a
// memory that has run out. Each is told: a line on standard error naming it (and memory,
// when that has run out), and a box where one can still be shown. A fatal error then ends
// the program here: it never returns into the toolkit.

// Below this much memory left, a failure is told as memory having run out.
constexpr int64_t kMemoryRunOut = int64_t{64} << 20;

// Writes into `note` what the memory left says of a failure: a sentence when it has run
// out, else nothing. Reading it needs memory too: without any, memory has run out.
void MemoryNote(char* note, size_t size) {
  note[0] = '\0';
  try {
    const platform::MemoryRoom room = platform::AvailableMemory();
    const char* limit = platform::MemoryBoundName(room.bound);
    if (room.bytes >= 0 && room.bytes < kMemoryRunOut)
      std::snprintf(note, size, "Memory has run out: %.1f MB left under %s.",
                    static_cast<double>(room.bytes) / (1 << 20),
                    *limit ? limit : "the computer's free memory");
  } catch (const std::bad_alloc&) {
    std::snprintf(note, size, "Memory has run out.");
  }
}

void TellToolkitFailure(bool fatal, const char* format, va_list arguments) {
  GiveBackBoxReserve();
  char what[512];
  std::vsnprintf(what, sizeof what, format, arguments);
  for (size_t n = std::strlen(what); n > 0 && std::isspace(static_cast<unsigned char>(what[n - 1]));
       --n)
    what[n - 1] = '\0';
  char note[200];
  MemoryNote(note, sizeof note);
  const char* ends = fatal ? "The program ends." : "";
  std::fprintf(stderr, "%s: %s%s%s%s%s\n", program_invocation_short_name, what, *note ? " " : "",
               note, *ends ? " " : "", ends);
  // A box needs what it draws loaded and no paint under way, and none is shown for a
  // failure that such a box met.
  if (!ui_state.boxesReady || ui_state.painting || ui_state.toolkitFailing) return;
  ui_state.toolkitFailing = true;
  try {
    std::string text = what;
    for (const char* more : {static_cast<const char*>(note), ends})
      if (*more) text.append("\n").append(more);
    MessageBox(kNoWindow, text, *note ? kOutOfMemoryCaption : program_invocation_short_name,
               MB_OK | MB_ICONERROR | MB_TOPMOST);
  } catch (const std::bad_alloc&) {
  }
  ui_state.toolkitFailing = false;
}

// Builds the box, runs it and gives the button that answered.
int ShowMessageBox(Window owner, std::string_view text, std::string_view caption, uint32_t style) {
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
  const MessageBoxLayout l =
      LayOutMessageBox(text, caption, static_cast<int>(buttons.size()), icon.has_value());
  Window box = CreateDialog({std::string(caption), 0, 0, l.width, l.height, WS_CAPTION | WS_SYSMENU,
                             (style & MB_TOPMOST) ? WS_EX_TOPMOST : 0u, true},
                            owner);
  if (icon) {
    Window picture = CreateControl(box, {ControlClass::Static, kMessageBoxIconId, "", 10, 10,
                                         kIconWidthDu, kIconHeightDu, SS_ICON, 0});
    SetStaticImage(picture, LoadStandardIcon(*icon));
  }
  CreateControl(box, {ControlClass::Static, -1, l.text, l.textX, l.textY, l.textWidth, l.textHeight,
                      SS_LEFT, 0});
  // The first button is the default one and holds the focus when the box gets the keyboard.
  int x = (l.width - static_cast<int>(buttons.size()) * 56) / 2 + 3;
  for (auto& [id, label] : buttons) {
    const bool first = id == buttons.front().first;
    const Window button =
        CreateControl(box, {ControlClass::Button, id, label, x, l.top + 20, 50, 14,
                            (first ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP, 0});
    if (first) Find(box)->focusedControl = button;
    x += 56;
  }
  int result = static_cast<int>(RunModal(box, MessageBoxProc));
  if (result == IDCANCEL && (style & 0xF) == MB_YESNO) return IDNO;
  if (result == IDCANCEL && (style & 0xF) == MB_OK) return IDOK;
  return result;
}

}  // namespace

void PrepareMessageBoxes() {
  ApplyFont(ui_state.defaultFont);
  fl_width(kPrintableAscii);
  fl_font(kTitleBarFont, kTitleBarFontSize);
  fl_width(kPrintableAscii);
  for (StandardIcon icon : {StandardIcon::Error, StandardIcon::Question, StandardIcon::Warning,
                            StandardIcon::Information})
    LoadStandardIcon(icon);
  TakeBoxReserve();
  ui_state.boxesReady = true;
}

void ToolkitError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TellToolkitFailure(false, format, arguments);
  va_end(arguments);
}

void ToolkitFatal(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TellToolkitFailure(true, format, arguments);
  va_end(arguments);
  std::exit(1);
}

}  // namespace detail

using namespace detail;

int MessageBox(Window owner, std::string_view text, std::string_view caption, uint32_t style) {
  // Given back before anything of the box is allocated.
  const BoxReserveScope reserve;
  try {
    Script& script = ui_state.script;
    script.messageBoxes.push_back(std::string(caption) + "|" + std::string(text) + "|" +
                                  std::to_string(style));
    if (!script.messageBoxAnswers.empty()) {
      int answer = script.messageBoxAnswers.front();
      script.messageBoxAnswers.pop_front();
      return answer;
    }
    return ShowMessageBox(owner, text, caption, style);
  } catch (const std::bad_alloc&) {
    // Not even the reserve was enough: the text goes to standard error at least.
    std::fprintf(stderr, "%s: %.*s: %.*s\n", program_invocation_short_name,
                 static_cast<int>(caption.size()), caption.data(), static_cast<int>(text.size()),
                 text.data());
    throw;
  }
}

std::optional<std::string> RunFileDialog(const FileDialogRequest& request) {
  Script& script = ui_state.script;
  script.fileRequests.push_back(request);
  std::optional<std::string> name;
  if (!script.fileAnswers.empty()) {
    name = script.fileAnswers.front();
    script.fileAnswers.pop_front();
  } else {
    FileBrowser b;
    b.request = request;
    b.folder = StartFolder(request.initialFolder);
    const bool namePattern =
        HasWildcard(request.initialName) && request.initialName.find('/') == std::string::npos;
    b.pattern = namePattern               ? request.initialName
                : request.filters.empty() ? std::string("*")
                                          : request.filters.front().pattern;
    name = RunBrowser(std::move(b));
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
  const std::string start = platform::WithoutTrailingSlashes(startFolder);
  script.folderRequests.push_back(std::string(title) + "|" + start);
  if (!script.folderAnswers.empty()) {
    std::optional<std::string> answer = script.folderAnswers.front();
    script.folderAnswers.pop_front();
    if (answer) return platform::WithoutTrailingSlashes(*answer);
    return std::nullopt;
  }
  FileBrowser b;
  b.request.owner = owner;
  b.request.title = std::string(title);
  b.folders = true;
  b.folder = StartFolder(start);
  return RunBrowser(std::move(b));
}

}  // namespace qvx::ui
