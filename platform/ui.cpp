// Windows, messages, the message loop, painting, timers, images and cursors of the ui
// layer. Controls are in ui_controls.cpp, menus in ui_menus.cpp, message boxes and
// pickers in ui_dialogs.cpp.
#include "platform/ui.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/XKBlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "base/huge_pages.h"
#include "platform/canvas.h"
#include "platform/resources.h"
#include "platform/ui_internal.h"

// The buffered painting of a top-level window. FLTK's offscreen macros name the X11
// Window type, so they live outside the ui namespace.
namespace {

void PaintIntoPixmap(unsigned long pixmap, void (*paint)(void*), void* context) {
  fl_begin_offscreen(pixmap);
  paint(context);
  fl_end_offscreen();
}

unsigned char* ReadPixmap(unsigned long pixmap, int x, int y, int w, int h) {
  unsigned char* rgb = nullptr;
  fl_begin_offscreen(pixmap);
  rgb = fl_read_image(nullptr, x, y, w, h);
  fl_end_offscreen();
  return rgb;
}

}  // namespace

namespace qvx::ui {
namespace detail {

UiState ui_state;

namespace {

constexpr int kCaptionBand = 20;
constexpr int kMenuBarHeight = 20;
constexpr int kScrollBarSize = 16;
constexpr uint32_t kFace = 0xF0F0F0;
constexpr const char* kDefaultFace = "DejaVu Sans Condensed";
// The default face in FLTK's naming: plain, bold, italic, bold italic.
constexpr const char* kDefaultFaces[] = {" DejaVu Sans Condensed", "BDejaVu Sans Condensed",
                                         "IDejaVu Sans Condensed", "PDejaVu Sans Condensed"};

int Scale(int v, int num, int den) {
  long long p = static_cast<long long>(v) * num * 2;
  long long q = 2LL * den;
  return static_cast<int>(p >= 0 ? (p + den) / q : -((-p + den) / q));
}

// The height of the caption that a window manager draws above a captioned top-level
// window's client area, as the layer counts it.
int CaptionBand(const Record* r) {
  return r->kind == Kind::TopLevel && (r->style & WS_CAPTION) == WS_CAPTION ? kCaptionBand : 0;
}

Record* NewRecord(Kind kind) {
  auto record = std::make_unique<Record>();
  record->handle = static_cast<Window>(NewHandle());
  record->kind = kind;
  Record* raw = record.get();
  ui_state.windows[static_cast<uint32_t>(raw->handle)] = std::move(record);
  return raw;
}

intptr_t DefaultHandling(Record* r, const Message& m) {
  if (m.msg != WM_SYSCOMMAND || r->kind != Kind::TopLevel) return 0;
  if (m.code == SC_CLOSE) {
    if (r->modal) {
      if (!r->ended) EndDialog(r->handle, IDCANCEL);
    } else {
      DestroyWindow(r->handle);
    }
  } else if (m.code == SC_MINIMIZE) {
    ShowWindow(r->handle, SW_MINIMIZE);
  } else if (m.code == SC_RESTORE) {
    ShowWindow(r->handle, SW_RESTORE);
  }
  return 0;
}

// The built-in window procedure: the dialog callback, then the default handling.
intptr_t DialogWindowProc(Window window, const Message& m) {
  Record* r = Find(window);
  if (!r) return 0;
  intptr_t result = r->dialogProc ? r->dialogProc(window, m) : 0;
  if (result != 0) return result;
  r = Find(window);
  return r ? DefaultHandling(r, m) : 0;
}

intptr_t ControlWindowProc(Window, const Message&) {
  return 0;
}

void DispatchPosted(void*) {
  ui_state.postedScheduled = false;
  size_t count = ui_state.posted.size();
  for (size_t i = 0; i < count && !ui_state.posted.empty(); ++i) {
    Posted p = std::move(ui_state.posted.front());
    ui_state.posted.pop_front();
    if (p.task) {
      OutermostDispatch(kNoWindow, p.task);
    } else if (Record* r = Find(p.window)) {
      OutermostDispatch(p.window, [&] { Send(r, p.message); });
    }
  }
  if (!ui_state.posted.empty() && !ui_state.postedScheduled) {
    ui_state.postedScheduled = true;
    Fl::add_timeout(0.0, DispatchPosted);
  }
}

void TimerCallback(void* data) {
  Timer* timer = static_cast<Timer*>(data);
  Record* r = Find(timer->window);
  if (!r) {
    KillTimer(timer->window, timer->id);
    return;
  }
  Fl::repeat_timeout(timer->seconds, TimerCallback, data);
  Message m;
  m.msg = WM_TIMER;
  m.code = m.id = timer->id;
  // The timer may be killed in here: `timer` is not used afterwards.
  OutermostDispatch(r->handle, [&] { Send(r, m); });
}

int VirtualKeyFromFltk(int key) {
  if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
  if ((key >= '0' && key <= '9') || key == ' ') return key;
  if (key > FL_F && key <= FL_F_Last) return VK_F1 + (key - FL_F - 1);
  switch (key) {
    case FL_Left:
      return VK_LEFT;
    case FL_Right:
      return VK_RIGHT;
    case FL_Up:
      return VK_UP;
    case FL_Down:
      return VK_DOWN;
    case FL_Shift_L:
    case FL_Shift_R:
      return VK_SHIFT;
    case FL_Control_L:
    case FL_Control_R:
      return VK_CONTROL;
    case FL_Alt_L:
    case FL_Alt_R:
      return VK_MENU;
    case FL_Escape:
      return VK_ESCAPE;
    case FL_Enter:
    case FL_KP_Enter:
      return VK_RETURN;
    case FL_Tab:
      return VK_TAB;
    case FL_BackSpace:
      return VK_BACK;
    case FL_Delete:
      return VK_DELETE;
    case FL_Home:
      return VK_HOME;
    case FL_End:
      return VK_END;
    case FL_Page_Up:
      return VK_PRIOR;
    case FL_Page_Down:
      return VK_NEXT;
  }
  return 0;
}

uint8_t Modifiers() {
  return static_cast<uint8_t>((Fl::event_state(FL_CTRL) ? FCONTROL : 0) |
                              (Fl::event_state(FL_ALT) ? FALT : 0) |
                              (Fl::event_state(FL_SHIFT) ? FSHIFT : 0));
}

bool InputBlocked(const Record* top) {
  return !top->enabled || top->disabledByModal > 0;
}

// The accelerator table's command for the key of the current event, sent to its window.
// A modal dialog's loop translates none: while one runs (a message box, a file or folder
// dialog, any dialog run by RunModal) keys do what they do in its controls. The modal loop
// of the table's own window and the wait loops inside it translate them.
bool TranslateAccelerator() {
  Record* target = Find(ui_state.accelWindow);
  if (!target || InputBlocked(target)) return false;
  if (!ui_state.modalLoops.empty() && ui_state.modalLoops.back() != target->handle) return false;
  int vk = VirtualKeyFromFltk(Fl::event_key());
  if (vk == 0) return false;
  uint8_t mods = Modifiers();
  for (const Accel& a : ui_state.accelerators) {
    if (a.key == 0 || a.key != vk || (a.fVirt & (FCONTROL | FALT | FSHIFT)) != mods) continue;
    if (target->menu != Menu{} && CommandGrayed(target->menu, a.cmd)) return true;
    Message m;
    m.msg = WM_COMMAND;
    m.id = a.cmd;
    m.code = kAcceleratorCommand;
    Send(target, m);
    return true;
  }
  return false;
}

// The letter a button's text marks with '&' ("&Yes" gives 'y'), or 0.
int MnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return std::tolower(static_cast<unsigned char>(text[i + 1]));
  }
  return 0;
}

// Alt+letter: clicks the enabled, shown button of `top` whose text marks that letter.
bool ClickMnemonic(Record* top) {
  const int key = Fl::event_key();
  if (!std::isalnum(key) || key > 127) return false;
  for (auto& [handle, r] : ui_state.windows) {
    if (r->kind != Kind::Control || TopLevelOf(r.get()) != top || !r->enabled ||
        !r->widget->visible_r())
      continue;
    switch (r->control) {
      case ControlKind::PushButton:
      case ControlKind::CheckBox:
      case ControlKind::RadioButton:
        if (MnemonicOf(r->text) == std::tolower(key)) {
          ClickButton(r.get());
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

// Alt+letter: opens the menu of the window's menu bar that the letter marks ("&Options"
// gives 'o'). The menu bar sees the key only as a shortcut, which the toolkit makes of no
// key while the window itself holds its focus; and it matches the typed text against the
// label's letter in the label's case, so the text is tried in both cases, as the toolkit
// does when it makes shortcuts.
bool OpenMenuByMnemonic(Record* top) {
  if (!top->menuBar || Fl::event_length() != 1) return false;
  if (top->menuBar->handle(FL_SHORTCUT)) return true;
  char* text = const_cast<char*>(Fl::event_text());
  const unsigned char typed = static_cast<unsigned char>(text[0]);
  if (!std::isalpha(typed)) return false;
  text[0] = static_cast<char>(std::isupper(typed) ? std::tolower(typed) : std::toupper(typed));
  const bool opened = top->menuBar->handle(FL_SHORTCUT) != 0;
  text[0] = static_cast<char>(typed);
  return opened;
}

// Whether a control lets the mouse through to its dialog (plain labels and frames do).
bool MouseTransparent(const Record* r) {
  switch (r->control) {
    case ControlKind::Label:
    case ControlKind::Image:
      return !(r->style & SS_NOTIFY);
    case ControlKind::GroupBox:
    case ControlKind::Etched:
      return true;
    default:
      return false;
  }
}

// The deepest window of ours under window point (x, y) inside `group`.
Record* WindowAt(Fl_Group* group, int x, int y) {
  for (int i = group->children() - 1; i >= 0; --i) {
    Fl_Widget* child = group->child(i);
    if (!child->visible() || x < child->x() || y < child->y() || x >= child->x() + child->w() ||
        y >= child->y() + child->h())
      continue;
    Record* r = FromWidget(child);
    if (!r || r->kind == Kind::TopLevel) return nullptr;  // the menu bar or a scroll bar
    if (r->kind == Kind::Pane) {
      Record* inner = WindowAt(static_cast<Fl_Group*>(child), x, y);
      return inner ? inner : r;
    }
    if (!MouseTransparent(r)) return r;
  }
  return FromWidget(group);
}

void ApplyCursorTo(Fl_Window* window, Cursor cursor) {
  auto it = ui_state.cursors.find(static_cast<uint32_t>(cursor));
  if (!window || it == ui_state.cursors.end()) return;
  const CursorRecord& c = it->second;
  if (c.image) {
    window->cursor(c.image, c.hotX, c.hotY);
    return;
  }
  Fl_Cursor shape = FL_CURSOR_DEFAULT;
  switch (c.standard) {
    case StandardCursor::Arrow:
      shape = FL_CURSOR_DEFAULT;
      break;
    case StandardCursor::Wait:
      shape = FL_CURSOR_WAIT;
      break;
    case StandardCursor::SizeAll:
      shape = FL_CURSOR_MOVE;
      break;
    case StandardCursor::Hand:
      shape = FL_CURSOR_HAND;
      break;
    case StandardCursor::IBeam:
      shape = FL_CURSOR_INSERT;
      break;
    case StandardCursor::Cross:
      shape = FL_CURSOR_CROSS;
      break;
  }
  window->cursor(shape);
}

// WM_SETCURSOR from the window under the mouse up through its parents; the arrow (the
// I-beam over an edit box) when none of them sets a cursor.
void SetCursorForPoint(Record* top, int x, int y) {
  Record* under = WindowAt(static_cast<Fl_Group*>(top->widget), x, y);
  if (!under) {
    SetCursor(LoadStandardCursor(StandardCursor::Arrow));
    return;
  }
  Window deepest = under->handle;
  Message m;
  m.msg = WM_SETCURSOR;
  m.source = deepest;
  m.x = Fl::event_x_root();
  m.y = Fl::event_y_root();
  for (Record* r = under; r; r = r->parent) {
    Window handle = r->handle;
    if (Send(r, m) != 0) return;
    if (!Find(handle)) return;
  }
  Record* d = Find(deepest);
  SetCursor(LoadStandardCursor(d && d->control == ControlKind::Edit && d->kind == Kind::Control
                                   ? StandardCursor::IBeam
                                   : StandardCursor::Arrow));
}

// Where and how the current mouse press happened, as the toolkit holds it.
struct PressedAt {
  int x, y, xRoot, yRoot, state, keysym, clicks, isClick;
};

PressedAt PressOfEvent() {
  return {Fl::e_x,     Fl::e_y,      Fl::e_x_root, Fl::e_y_root,
          Fl::e_state, Fl::e_keysym, Fl::e_clicks, Fl::e_is_click};
}

void RestorePress(const PressedAt& p) {
  Fl::e_x = p.x;
  Fl::e_y = p.y;
  Fl::e_x_root = p.xRoot;
  Fl::e_y_root = p.yRoot;
  Fl::e_state = p.state;
  Fl::e_keysym = p.keysym;
  Fl::e_clicks = p.clicks;
  Fl::e_is_click = p.isClick;
}

// Marks a move of the mouse as being dispatched while it is, also when a callback's
// exception leaves the dispatch.
struct MovingPointer {
  const bool outer = ui_state.movingPointer;
  MovingPointer() { ui_state.movingPointer = true; }
  ~MovingPointer() { ui_state.movingPointer = outer; }
  MovingPointer(const MovingPointer&) = delete;
  MovingPointer& operator=(const MovingPointer&) = delete;
};

int DispatchEvent(int event, Fl_Window* window) {
  TopWindow* topWindow = dynamic_cast<TopWindow*>(window);
  Record* top = topWindow ? FromWidget(topWindow) : nullptr;
  if (top) {
    switch (event) {
      case FL_PUSH: {
        ui_state.mouseWindow = top->handle;
        ui_state.mouseCapture = kNoWindow;
        if (InputBlocked(top)) return 1;
        // Showing and hiding windows on the way (a tools panel handed over) makes the
        // toolkit look for the widget under the mouse again, which rewrites the event's
        // position from where the X server last saw the pointer: the press keeps its own.
        const PressedAt press = PressOfEvent();
        // A window manager gives a clicked window the keyboard; without one the layer does.
        if (!WindowManagerRuns()) TakeFocusOnScreen(top, ui_state.active);
        Activate(top, WA_CLICKACTIVE);
        RestorePress(press);
        break;
      }
      case FL_RELEASE:
      case FL_DRAG:
      case FL_MOUSEWHEEL:
        if (InputBlocked(top)) return 1;
        break;
      case FL_KEYBOARD:
        KeyWentDown(top);
        if (TranslateAccelerator()) return 1;
        if (InputBlocked(top)) return 1;
        if (Modifiers() == FALT && (ClickMnemonic(top) || OpenMenuByMnemonic(top))) return 1;
        break;
      case FL_KEYUP:
        KeyWentUp();
        if (InputBlocked(top)) return 1;
        break;
      case FL_SHORTCUT:
        if (InputBlocked(top)) return 1;
        break;
      case FL_UNFOCUS:
        if (ui_state.keyRepeat.window == top->handle) StopKeyRepeat();
        break;
      case FL_MOVE:
      case FL_ENTER:
        ui_state.mouseWindow = top->handle;
        SetCursorForPoint(top, Fl::event_x(), Fl::event_y());
        break;
      case FL_FOCUS:
        Activate(top, WA_ACTIVE);
        break;
    }
  }
  if (event != FL_MOVE && event != FL_ENTER && event != FL_DRAG) return Fl::handle_(event, window);
  const MovingPointer moving;
  return Fl::handle_(event, window);
}

// Every event that the toolkit dispatches comes here first.
int DispatchFromToolkit(int event, Fl_Window* window) {
  // A window not of the layer's (a menu's popup) belongs to no window of ours.
  return HandleOutermost(WindowOf(dynamic_cast<TopWindow*>(window)),
                         [&] { return DispatchEvent(event, window); });
}

// The classic system repeats every key held down; X11 repeats only the keys its keyboard
// control marks, and no modifier key. A key the server does not repeat is repeated here:
// its key-down goes again through the toolkit's event path, after the server's delay and
// at its rate, until the key comes up, another key goes down or the window loses the
// focus. With the server's auto-repeat switched off nothing repeats.
constexpr double kFallbackRepeatDelay = 0.66, kFallbackRepeatInterval = 0.04;  // X's defaults

bool LayerRepeats(int key) {
  if (VirtualKeyFromFltk(key) == 0) return false;
  XKeyboardState keyboard;
  XGetKeyboardControl(fl_display, &keyboard);
  if (keyboard.global_auto_repeat != AutoRepeatModeOn) return false;
  const KeyCode code = XKeysymToKeycode(fl_display, static_cast<KeySym>(key));
  return code != 0 && !(keyboard.auto_repeats[code / 8] & (1 << (code % 8)));
}

void RepeatKey(void*);

void RepeatHeldKey() {
  KeyRepeat& repeat = ui_state.keyRepeat;
  Record* top = Find(repeat.window);
  if (!top || !top->widget->visible()) {
    StopKeyRepeat();
    return;
  }
  Fl::repeat_timeout(repeat.interval, RepeatKey);
  Fl::e_keysym = repeat.key;
  Fl::e_state = repeat.state;
  Fl::e_text = const_cast<char*>("");
  Fl::e_length = 0;
  repeat.sending = true;
  Fl::handle(FL_KEYBOARD, static_cast<Fl_Window*>(top->widget));
  ui_state.keyRepeat.sending = false;
}

void RepeatKey(void*) {
  OutermostDispatch(ui_state.keyRepeat.window, RepeatHeldKey);
}

// The window manager's close box; FLTK also calls this for an Escape that nothing took,
// which a dialog receives as IDCANCEL.
void CloseOrCancel(Fl_Widget* widget) {
  Record* r = FromWidget(widget);
  if (!r) return;
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
    Message m;
    m.msg = WM_COMMAND;
    m.id = IDCANCEL;
    Send(r, m);
    return;
  }
  Send(r, SysCommand(SC_CLOSE));
}

void WindowCallback(Fl_Widget* widget, void*) {
  OutermostDispatch(WindowOf(widget), [widget] { CloseOrCancel(widget); });
}

Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// The child windows of `r`, and the top-level windows it owns.
std::vector<Window> ChildrenOf(const Record* r) {
  std::vector<Window> children;
  for (auto& [handle, child] : ui_state.windows)
    if (child->parent == r ||
        (r->kind == Kind::TopLevel && child->owner == r->handle && child->kind == Kind::TopLevel))
      children.push_back(child->handle);
  return children;
}

Fl_Group* GroupOf(Record* r) {
  return static_cast<Fl_Group*>(r->widget);
}

void PaintBackground(Record* r) {
  Fl_Widget* w = r->widget;
  uint32_t back = ResolvedBack(r);
  if (back != kTransparent) {
    SetColour(back);
    if (r->kind == Kind::TopLevel) {
      fl_rectf(0, r->menuHeight, w->w(), w->h() - r->menuHeight);
    } else {
      fl_rectf(w->x(), w->y(), w->w(), w->h());
    }
  }
  if (r->kind == Kind::Pane && (r->style & WS_BORDER)) {
    SetColour(0);
    fl_rect(w->x(), w->y(), w->w(), w->h());
  }
}

void SendPaint(Record* r) {
  const Window window = r->handle;
  Point o = ClientOrigin(r);
  Rect c = ClientRectOf(r);
  ClipScope clip(o.x, o.y, c.Width(), c.Height());
  Canvas canvas(window, o.x, o.y, c.Width(), c.Height());
  Message m;
  m.msg = WM_PAINT;
  m.canvas = &canvas;
  Send(r, m);
  fl_line_style(0);
  PaintFinished(window);
}

bool AnyChildDamaged(Fl_Group* group) {
  for (int i = 0; i < group->children(); ++i)
    if (group->child(i)->damage()) return true;
  return false;
}

struct DrawContext {
  TopWindow* window;
  const Rect* clip;
};

void DrawTopWindow(void* context) {
  DrawContext* c = static_cast<DrawContext*>(context);
  if (c->clip) fl_push_clip(c->clip->left, c->clip->top, c->clip->Width(), c->clip->Height());
  c->window->draw();
  if (c->clip) fl_pop_clip();
}

}  // namespace

void KeyWentDown(Record* top) {
  KeyRepeat& repeat = ui_state.keyRepeat;
  const int key = Fl::event_key();
  // A repeat being sent, or the same key again (a test's auto-repeat), goes on as it is.
  if (repeat.sending || (repeat.key == key && repeat.window == top->handle)) return;
  StopKeyRepeat();
  if (!LayerRepeats(key)) return;
  repeat.window = top->handle;
  repeat.key = key;
  repeat.state = Fl::event_state();
  unsigned int delayMs = 0, intervalMs = 0;
  const bool known =
      XkbGetAutoRepeatRate(fl_display, XkbUseCoreKbd, &delayMs, &intervalMs) && intervalMs > 0;
  repeat.interval = known ? intervalMs / 1000.0 : kFallbackRepeatInterval;
  Fl::add_timeout(known ? delayMs / 1000.0 : kFallbackRepeatDelay, RepeatKey);
}

void KeyWentUp() {
  if (Fl::event_key() == ui_state.keyRepeat.key) StopKeyRepeat();
}

void StopKeyRepeat() {
  Fl::remove_timeout(RepeatKey);
  ui_state.keyRepeat = KeyRepeat{};
}

uint32_t NewHandle() {
  return ui_state.nextHandle++;
}

Record* Find(Window window) {
  auto it = ui_state.windows.find(static_cast<uint32_t>(window));
  return it == ui_state.windows.end() ? nullptr : it->second.get();
}

Record* FromWidget(const Fl_Widget* widget) {
  return widget ? static_cast<Record*>(widget->user_data()) : nullptr;
}

Record* TopLevelOf(Record* r) {
  while (r && r->parent)
    r = r->parent;
  return r;
}

Window WindowOf(const Fl_Widget* widget) {
  const Record* r = FromWidget(widget);
  return r ? r->handle : kNoWindow;
}

// The box comes from the message loop, after the failed dispatch has ended: a paint or a
// command half way through must not wait on it. By then what the command took is free, and
// it goes back to the system (GiveBackFreeMemory), so that the box and the next command
// find the room. Failures while it is waiting or shown add nothing.
void TellOutOfMemory(Window window) {
  if (ui_state.outOfMemoryNotice) return;
  ui_state.outOfMemoryNotice = true;
  Record* top = TopLevelOf(Find(window));
  const Window owner = top ? top->handle : kNoWindow;
  PostTask([owner] {
    GiveBackFreeMemory();
    try {
      MessageBox(IsWindow(owner) ? owner : kNoWindow, kOutOfMemoryText, kOutOfMemoryCaption,
                 MB_OK | MB_ICONERROR);
    } catch (const std::bad_alloc&) {
    }
    ui_state.outOfMemoryNotice = false;
  });
}

// A window that keeps failing to paint (each box closed over it exposes it again) is told
// of once, until one of its paints finishes.
void PaintFailed(Window window) {
  Record* r = Find(window);
  if (!r) {
    TellOutOfMemory(window);
    return;
  }
  TopLevelOf(r)->repaintWhole = true;
  if (r->paintFailed) return;
  r->paintFailed = true;
  TellOutOfMemory(window);
}

void PaintFinished(Window window) {
  if (Record* r = Find(window)) r->paintFailed = false;
}

// Every window callback runs here. Inside an outermost dispatch a callback that runs out
// of memory throws on through the callbacks that sent it; outside any, this call is the
// outermost dispatch. What must not be left half changed by such a stop is checked by the
// command before its large allocations.
intptr_t Send(Record* r, const Message& m) {
  if (!r || !r->proc) return 0;
  if (ui_state.dispatchDepth > 0) return r->proc(r->handle, m);
  intptr_t result = 0;
  OutermostDispatch(r->handle, [&] { result = r->proc(r->handle, m); });
  return result;
}

void Notify(Record* control, int code) {
  Message m;
  m.msg = WM_COMMAND;
  m.id = control->id;
  m.code = code;
  m.source = control->handle;
  Send(control->parent, m);
}

void NotifyScroll(Record* control, int code, int pos) {
  Message m;
  m.msg = (control->style & (control->control == ControlKind::Trackbar ? TBS_VERT : SBS_VERT))
              ? WM_VSCROLL
              : WM_HSCROLL;
  m.id = control->id;
  m.code = code;
  m.pos = pos;
  m.source = control->handle;
  Send(control->parent, m);
}

void DrawItem(Record* control, Canvas& canvas) {
  DrawItemInfo info;
  info.controlId = control->id;
  info.control = control->handle;
  info.itemState = (control->pressed ? ODS_SELECTED : 0) | (control->enabled ? 0 : ODS_DISABLED) |
                   (Fl::focus() == control->widget ? ODS_FOCUS : 0);
  info.rect = {0, 0, canvas.Width(), canvas.Height()};
  Message m;
  m.msg = WM_DRAWITEM;
  m.id = control->id;
  m.source = control->handle;
  m.canvas = &canvas;
  m.item = &info;
  Send(control->parent, m);
}

namespace {

// Something (the activation, the keyboard focus) went from `before` to `now`: `before` is
// told that it lost it to `now`, then `now` that it took it from `before`.
void SendHandOver(Window before, Window now, uint32_t lostMsg, int lostCode, uint32_t takenMsg,
                  int takenCode) {
  Message m;
  if (Record* old = Find(before)) {
    m.msg = lostMsg;
    m.code = lostCode;
    m.source = now;
    Send(old, m);
  }
  if (Record* r = Find(now)) {
    m.msg = takenMsg;
    m.code = takenCode;
    m.source = before;
    Send(r, m);
  }
}

}  // namespace

void Activate(Record* top, int how) {
  if (!top || top->kind != Kind::TopLevel || ui_state.active == top->handle) return;
  Window now = top->handle, before = ui_state.active;
  ui_state.active = now;
  SendHandOver(before, now, WM_ACTIVATE, WA_INACTIVE, WM_ACTIVATE, how);
}

void FocusMoved(Window before, Window now) {
  if (Record* r = Find(now); r && r->kind == Kind::Control) TopLevelOf(r)->focusedControl = now;
  SendHandOver(before, now, WM_KILLFOCUS, 0, WM_SETFOCUS, 0);
}

void FollowToolkitFocus() {
  Fl_Widget* widget = Fl::focus();
  if (!widget) return;
  if (Record* current = Find(ui_state.focus); current && current->widget == widget) return;
  for (auto& [handle, r] : ui_state.windows) {
    if (r->widget != widget) continue;
    if (r->kind == Kind::Control) {
      const Window before = ui_state.focus;
      ui_state.focus = r->handle;
      FocusMoved(before, r->handle);
    }
    return;
  }
}

Point ClientOrigin(const Record* r) {
  if (r->kind == Kind::TopLevel) return {0, r->menuHeight};
  int inset = r->kind == Kind::Pane ? ((r->style & WS_BORDER) ? 1 : 0) : EdgeInset(r);
  return {r->widget->x() + inset, r->widget->y() + inset};
}

Rect ClientRectOf(const Record* r) {
  const Fl_Widget* w = r->widget;
  if (r->kind == Kind::TopLevel) {
    return {0, 0, w->w() - (r->vscroll ? kScrollBarSize : 0),
            w->h() - r->menuHeight - (r->hscroll ? kScrollBarSize : 0)};
  }
  int inset = r->kind == Kind::Pane ? ((r->style & WS_BORDER) ? 1 : 0) : EdgeInset(r);
  return {0, 0, std::max(0, w->w() - 2 * inset), std::max(0, w->h() - 2 * inset)};
}

uint32_t ResolvedBack(const Record* r) {
  if (r->backColour != kDefaultColour) return r->backColour;
  if (r->kind != Kind::Control) return kFace;
  switch (r->control) {
    case ControlKind::PushButton:
    case ControlKind::OwnerDraw:
      return kFace;
    case ControlKind::Edit:
    case ControlKind::Combo:
    case ControlKind::List:
      return 0xFFFFFF;
    default: {
      uint32_t back = ResolvedBack(r->parent);
      return back == kTransparent ? kFace : back;
    }
  }
}

uint32_t ResolvedText(const Record* r) {
  if (r->textColour != kDefaultColour) return r->textColour;
  if (r->kind != Kind::Control) return 0;
  switch (r->control) {
    case ControlKind::Label:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox:
      return ResolvedText(r->parent);
    default:
      return 0;
  }
}

Font FontOf(const Record* r) {
  for (; r; r = r->parent)
    if (r->font != Font{}) return r->font;
  return ui_state.defaultFont;
}

void ApplyFont(Font font) {
  auto it = ui_state.fonts.find(static_cast<uint32_t>(font));
  if (it == ui_state.fonts.end())
    it = ui_state.fonts.find(static_cast<uint32_t>(ui_state.defaultFont));
  if (it != ui_state.fonts.end()) fl_font(it->second.face, it->second.size);
}

void SetColour(uint32_t rgb) {
  fl_color(static_cast<uchar>(rgb >> 16), static_cast<uchar>(rgb >> 8), static_cast<uchar>(rgb));
}

Fl_RGB_Image* ImageOf(Bitmap bitmap) {
  auto it = ui_state.images.find(static_cast<uint32_t>(bitmap));
  return it == ui_state.images.end() ? nullptr : it->second.image;
}

Fl_RGB_Image* GreyedImageOf(Bitmap bitmap) {
  auto it = ui_state.images.find(static_cast<uint32_t>(bitmap));
  if (it == ui_state.images.end()) return nullptr;
  if (!it->second.greyed) it->second.greyed = GreyedCopy(it->second.image);
  return it->second.greyed;
}

namespace {

// The record and its widget, without WM_DESTROY.
void RemoveRecord(Record* r) {
  const Window handle = r->handle;
  for (size_t i = ui_state.timers.size(); i-- > 0;)
    if (ui_state.timers[i]->window == handle) KillTimer(handle, ui_state.timers[i]->id);
  if (ui_state.active == handle) ui_state.active = kNoWindow;
  if (ui_state.focus == handle) ui_state.focus = kNoWindow;
  if (ui_state.accelWindow == handle) {
    ui_state.accelWindow = kNoWindow;
    ui_state.accelerators.clear();
  }
  Fl_Widget* widget = r->widget;
  widget->user_data(nullptr);
  if (r->menuBar) r->menuBar->user_data(nullptr);
  if (r->kind == Kind::TopLevel) {
    widget->hide();
  } else if (Fl_Group* parent = widget->parent()) {
    parent->remove(widget);
    if (r->parent) r->parent->widget->redraw();
  }
  Fl::delete_widget(widget);
  ui_state.windows.erase(static_cast<uint32_t>(handle));
}

}  // namespace

// A window goes whatever its callbacks do: a WM_DESTROY of it or of a child that runs
// out of memory is thrown on once they are all gone.
void DestroyRecord(Record* r) {
  const Window handle = r->handle;
  std::exception_ptr failure;
  const auto keepingFailure = [&failure](auto&& step) {
    try {
      step();
    } catch (const std::bad_alloc&) {
      if (!failure) failure = std::current_exception();
    }
  };
  for (Window child : ChildrenOf(r))
    keepingFailure([child] { DestroyWindow(child); });
  if ((r = Find(handle))) {
    Message m;
    m.msg = WM_DESTROY;
    keepingFailure([&] { Send(r, m); });
  }
  if ((r = Find(handle))) RemoveRecord(r);
  if (failure) std::rethrow_exception(failure);
}

// ---- Dialog surfaces --------------------------------------------------------------------

template <class Base>
DialogSurface<Base>::DialogSurface(int x, int y, int w, int h) : Base(x, y, w, h) {
  this->box(FL_NO_BOX);
  this->resizable(nullptr);
  this->end();
}

template <class Base>
void DialogSurface<Base>::draw() {
  OutermostPaint(WindowOf(this), [this] { DrawSurface(); });
}

template <class Base>
void DialogSurface<Base>::DrawSurface() {
  Record* r = FromWidget(this);
  if (!r) return;
  uchar d = this->damage();
  bool whole = d & ~FL_DAMAGE_CHILD;
  if (whole && (d & ~(FL_DAMAGE_USER1 | FL_DAMAGE_CHILD))) PaintBackground(r);
  this->draw_children();
  if (whole) SendPaint(r);
}

template <class Base>
bool DialogSurface<Base>::HandleMouse(Record* r, int event) {
  switch (event) {
    case FL_PUSH:
      if (!Base::handle(event)) MouseMessage(r, event);
      return true;
    case FL_DRAG:
      if (ui_state.mouseCapture == r->handle) MouseMessage(r, event);
      return true;
    case FL_RELEASE:
      // The toolkit forgets the widget that took the press before it passes the release
      // on, and after one of two buttons came up it sends the other's release to the
      // window: the window that took the press gets it.
      if (Record* holder = Find(ui_state.mouseCapture)) MouseMessage(holder, event);
      return true;
    case FL_MOVE:
    case FL_ENTER:
      Base::handle(event);
      if (Fl::belowmouse() != this) return true;
      // The toolkit also moves the mouse itself when it looks for the widget under the
      // pointer again, as a window is shown, hidden or deleted. That move comes after: a
      // window's procedure that runs the message loop (the viewer's) must not run it in
      // the middle of the toolkit's deletions.
      if (ui_state.movingPointer)
        MouseMessage(r, FL_MOVE);
      else
        PostMessage(r->handle, PointerMessage(r, WM_MOUSEMOVE));
      return true;
  }
  return false;
}

template class DialogSurface<Fl_Window>;
template class DialogSurface<Fl_Group>;

TopWindow::TopWindow(int x, int y, int w, int h) : DialogSurface(x, y, w, h) {
  callback(WindowCallback);
}

TopWindow::~TopWindow() {
  if (buffer_) XFreePixmap(fl_display, buffer_);
}

void TopWindow::flush() {
  ui_state.painting = true;
  OutermostPaint(WindowOf(this), [this] { PaintBuffer(); });
  ui_state.painting = false;
}

void TopWindow::PaintBuffer() {
  Record* r = FromWidget(this);
  make_current();
  if (!buffer_ || bufferW_ != w() || bufferH_ != h()) {
    if (buffer_) XFreePixmap(fl_display, buffer_);
    buffer_ = fl_create_offscreen(w(), h());
    bufferW_ = w();
    bufferH_ = h();
    damage(FL_DAMAGE_ALL);
  }
  // A paint that ran out of memory left the buffer unfinished: an exposure paints the
  // whole window again rather than show what the buffer holds.
  if (r && r->repaintWhole) damage(FL_DAMAGE_ALL);
  uchar d = damage();
  if (d & ~FL_DAMAGE_EXPOSE) {
    std::optional<Rect> clip;
    if (r && !r->dirtyAll && r->dirty && !(d & (FL_DAMAGE_ALL | FL_DAMAGE_CHILD))) clip = r->dirty;
    if (r) {
      r->dirty.reset();
      r->dirtyAll = false;
      r->repaintWhole = false;
    }
    DrawContext context{this, clip ? &*clip : nullptr};
    PaintIntoPixmap(buffer_, DrawTopWindow, &context);
    clear_damage();
    // Painting may change other controls (a paint handler writing a label).
    for (int pass = 0; pass < 3 && AnyChildDamaged(this); ++pass) {
      clear_damage(FL_DAMAGE_CHILD);
      DrawContext again{this, nullptr};
      PaintIntoPixmap(buffer_, DrawTopWindow, &again);
      clear_damage();
    }
  }
  fl_copy_offscreen(0, 0, w(), h(), buffer_, 0, 0);
}

int TopWindow::handle(int event) {
  return HandleOutermost(WindowOf(this), [&] {
    const int used = HandleEvent(event);
    FollowToolkitFocus();
    return used;
  });
}

int TopWindow::HandleEvent(int event) {
  Record* r = FromWidget(this);
  if (!r) return Fl_Window::handle(event);
  if (HandleMouse(r, event)) return 1;
  switch (event) {
    case FL_FOCUS:
      // The window gets the keyboard: the control of it that last held the focus takes it
      // again; the toolkit would hand it to the first control that takes it.
      if (Record* focus = Find(r->focusedControl);
          focus && TopLevelOf(focus) == r && focus->widget->take_focus())
        return 1;
      Fl_Window::handle(event);
      return 1;
    case FL_KEYBOARD:
    case FL_SHORTCUT: {
      if (Fl_Window::handle(event)) return 1;
      if (event == FL_SHORTCUT && Fl::focus() != this) return 0;
      int vk = VirtualKeyFromFltk(Fl::event_key());
      // Return presses the push button that holds the focus, else the default one; a
      // dialog without either gets IDOK.
      if (vk == VK_RETURN) {
        if (Record* button = ReturnButton(r)) {
          ClickButton(button);
          return 1;
        }
      }
      Message m;
      if (vk == VK_ESCAPE || vk == VK_RETURN) {
        m.msg = WM_COMMAND;
        m.id = vk == VK_ESCAPE ? IDCANCEL : IDOK;
      } else {
        m.msg = WM_KEYDOWN;
        m.code = vk;
      }
      Send(r, m);
      return 1;
    }
    case FL_KEYUP: {
      Message m;
      m.msg = WM_KEYUP;
      m.code = VirtualKeyFromFltk(Fl::event_key());
      Send(r, m);
      return 1;
    }
  }
  return Fl_Window::handle(event);
}

void TopWindow::resize(int x, int y, int w, int h) {
  if (Resized(x, y, w, h)) OutermostDispatch(WindowOf(this), [this] { SendSize(); });
}

void TopWindow::Place(int x, int y, int w, int h) {
  if (Resized(x, y, w, h)) SendSize();
}

bool TopWindow::Resized(int x, int y, int w, int h) {
  bool sized = w != this->w() || h != this->h();
  Fl_Window::resize(x, y, w, h);
  Record* r = FromWidget(this);
  if (!r) return false;
  if (r->menuBar) r->menuBar->resize(0, 0, w, kMenuBarHeight);
  int bottom = r->hscroll ? kScrollBarSize : 0, right = r->vscroll ? kScrollBarSize : 0;
  if (r->hscroll) r->hscroll->resize(0, h - kScrollBarSize, w - right, kScrollBarSize);
  if (r->vscroll)
    r->vscroll->resize(w - kScrollBarSize, r->menuHeight, kScrollBarSize,
                       h - r->menuHeight - bottom);
  return sized;
}

void TopWindow::SendSize() {
  Record* r = FromWidget(this);
  if (!r) return;
  Message m;
  m.msg = WM_SIZE;
  m.code = SIZE_RESTORED;
  Rect c = ClientRectOf(r);
  m.x = c.Width();
  m.y = c.Height();
  Send(r, m);
}

bool TopWindow::ReadPixels(int x, int y, int w, int h, std::vector<uint32_t>& out) {
  if (!buffer_ || w <= 0 || h <= 0) return false;
  unsigned char* rgb = ReadPixmap(buffer_, x, y, w, h);
  if (!rgb) return false;
  out.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
  delete[] rgb;
  return true;
}

int PaneGroup::handle(int event) {
  return HandleOutermost(WindowOf(this), [&] { return HandleEvent(event); });
}

int PaneGroup::HandleEvent(int event) {
  Record* r = FromWidget(this);
  if (!r) return Fl_Group::handle(event);
  if (HandleMouse(r, event)) return 1;
  return Fl_Group::handle(event);
}

Message PointerMessage(const Record* r, uint32_t msg) {
  const Point o = ClientOrigin(r);
  Message m;
  m.msg = msg;
  m.x = Fl::event_x() - o.x;
  m.y = Fl::event_y() - o.y;
  const int state = Fl::event_state();
  m.keys = ((state & FL_BUTTON1) ? MK_LBUTTON : 0) | ((state & FL_BUTTON3) ? MK_RBUTTON : 0) |
           ((state & FL_BUTTON2) ? MK_MBUTTON : 0) | ((state & FL_SHIFT) ? MK_SHIFT : 0) |
           ((state & FL_CTRL) ? MK_CONTROL : 0);
  return m;
}

void MouseMessage(Record* r, int event) {
  const int button = Fl::event_button();
  const bool right = button == FL_RIGHT_MOUSE;
  uint32_t msg = WM_MOUSEMOVE;
  switch (event) {
    case FL_PUSH:
      if (button != FL_LEFT_MOUSE && !right) return;
      ui_state.mouseCapture = r->handle;
      msg = right ? WM_RBUTTONDOWN : (Fl::event_clicks() ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
      break;
    case FL_RELEASE:
      if (!(Fl::event_state() & (FL_BUTTON1 | FL_BUTTON3))) ui_state.mouseCapture = kNoWindow;
      if (button != FL_LEFT_MOUSE && !right) return;
      msg = right ? WM_RBUTTONUP : WM_LBUTTONUP;
      break;
  }
  Send(r, PointerMessage(r, msg));
}

}  // namespace detail

using namespace detail;

// ---- Set-up -----------------------------------------------------------------------------

bool InitUi() {
  if (ui_state.initialised) return true;
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    std::fprintf(stderr, "No display: set DISPLAY (or run under xvfb-run).\n");
    return false;
  }
  Fl::error = ToolkitError;
  Fl::fatal = ToolkitFatal;
  Fl::visual(FL_RGB);
  fl_open_display();
  Fl::event_dispatch(DispatchFromToolkit);
  for (int i = 0; i < 4; ++i)
    Fl::set_font(static_cast<Fl_Font>(FL_FREE_FONT + i), kDefaultFaces[i]);
  ui_state.initialised = true;
  ui_state.defaultFont = CreateFont(kDefaultFace, 0, false, false);
  PrepareMessageBoxes();
  return true;
}

void ResetUi() {
  std::vector<Window> tops;
  for (auto& [handle, r] : ui_state.windows)
    if (r->kind == Kind::TopLevel) tops.push_back(r->handle);
  for (Window w : tops)
    DestroyWindow(w);
  while (!ui_state.timers.empty())
    KillTimer(ui_state.timers.back()->window, ui_state.timers.back()->id);
  Fl::remove_timeout(DispatchPosted);
  StopKeyRepeat();
  StopWatchingMaps();
  for (auto& [handle, image] : ui_state.images) {
    delete image.image;
    delete image.greyed;
  }
  for (auto& [handle, cursor] : ui_state.cursors)
    delete cursor.image;
  Fl::flush();
  const bool initialised = ui_state.initialised;
  const int dispatchDepth = ui_state.dispatchDepth;
  void* const boxReserve = ui_state.boxReserve;
  ui_state = UiState();
  ui_state.initialised = initialised;
  ui_state.dispatchDepth = dispatchDepth;
  ui_state.boxReserve = boxReserve;
  if (initialised) {
    ui_state.defaultFont = CreateFont(kDefaultFace, 0, false, false);
    PrepareMessageBoxes();
  }
}

int DialogUnitsToPixelsX(int du) {
  return Scale(du, 3, 2);
}
int DialogUnitsToPixelsY(int du) {
  return Scale(du, 13, 8);
}

// ---- Windows ----------------------------------------------------------------------------

Window CreateDialog(const DialogTemplate& t, Window owner) {
  Record* r = NewRecord(Kind::TopLevel);
  r->owner = owner;
  r->style = t.style;
  r->exStyle = t.exStyle;
  r->text = t.caption;
  r->proc = DialogWindowProc;
  r->topmost = (t.exStyle & WS_EX_TOPMOST) != 0;
  int w = std::max(1, DialogUnitsToPixelsX(t.width)),
      h = std::max(1, DialogUnitsToPixelsY(t.height));
  int x = DialogUnitsToPixelsX(t.x), y = DialogUnitsToPixelsY(t.y);
  // The position is the window rectangle's: the client area lies below the caption band.
  const int band = CaptionBand(r);
  if (t.centred) {
    x = (Fl::w() - w) / 2;
    y = (Fl::h() - h - band) / 2;
  } else if (Record* o = Find(owner)) {
    x += o->widget->x() + ClientOrigin(o).x;
    y += o->widget->y() + ClientOrigin(o).y;
  }
  TopWindow* window = new TopWindow(x, y + band, w, h);
  window->user_data(r);
  window->copy_label(t.caption.c_str());
  if (t.style & WS_THICKFRAME) window->size_range(40, 30);
  r->widget = window;
  if (t.style & WS_HSCROLL) {
    r->hscroll = MakeScrollBar(r, false, 0, h - kScrollBarSize,
                               w - ((t.style & WS_VSCROLL) ? kScrollBarSize : 0), kScrollBarSize);
    window->add(r->hscroll);
  }
  if (t.style & WS_VSCROLL) {
    r->vscroll = MakeScrollBar(r, true, w - kScrollBarSize, 0, kScrollBarSize,
                               h - ((t.style & WS_HSCROLL) ? kScrollBarSize : 0));
    window->add(r->vscroll);
  }
  return r->handle;
}

Window CreateChildDialog(Window parent, int x, int y, int width, int height, uint32_t style) {
  Record* p = Find(parent);
  if (!p || p->kind == Kind::Control) return kNoWindow;
  Record* r = NewRecord(Kind::Pane);
  r->parent = p;
  r->style = style;
  r->proc = DialogWindowProc;
  Point o = ClientOrigin(p);
  PaneGroup* pane = new PaneGroup(o.x + DialogUnitsToPixelsX(x), o.y + DialogUnitsToPixelsY(y),
                                  DialogUnitsToPixelsX(x + width) - DialogUnitsToPixelsX(x),
                                  DialogUnitsToPixelsY(y + height) - DialogUnitsToPixelsY(y));
  pane->user_data(r);
  r->widget = pane;
  GroupOf(p)->add(pane);
  return r->handle;
}

Window CreateControl(Window parent, const ControlTemplate& t) {
  Record* p = Find(parent);
  if (!p || p->kind == Kind::Control) return kNoWindow;
  Record* r = NewRecord(Kind::Control);
  r->parent = p;
  r->id = t.id;
  r->style = t.style;
  r->exStyle = t.exStyle;
  r->text = t.text;
  r->proc = ControlWindowProc;
  switch (t.cls) {
    case ControlClass::Button:
      switch (t.style & BS_TYPEMASK) {
        case BS_AUTOCHECKBOX:
        case BS_CHECKBOX:
          r->control = ControlKind::CheckBox;
          break;
        case BS_AUTORADIOBUTTON:
        case BS_RADIOBUTTON:
          r->control = ControlKind::RadioButton;
          break;
        case BS_GROUPBOX:
          r->control = ControlKind::GroupBox;
          break;
        case BS_OWNERDRAW:
          r->control = ControlKind::OwnerDraw;
          break;
        default:
          r->control = ControlKind::PushButton;
          break;
      }
      break;
    case ControlClass::Static:
      switch (t.style & SS_TYPEMASK) {
        case SS_BITMAP:
        case SS_ICON:
          r->control = ControlKind::Image;
          break;
        case SS_ETCHEDHORZ:
        case SS_ETCHEDFRAME:
          r->control = ControlKind::Etched;
          break;
        default:
          r->control = ControlKind::Label;
          break;
      }
      break;
    case ControlClass::Edit:
      r->control = ControlKind::Edit;
      break;
    case ControlClass::ComboBox:
      r->control = ControlKind::Combo;
      break;
    case ControlClass::ListBox:
      r->control = ControlKind::List;
      break;
    case ControlClass::Trackbar:
      r->control = ControlKind::Trackbar;
      break;
    case ControlClass::ScrollBar:
      r->control = ControlKind::ScrollBar;
      break;
  }
  Point o = ClientOrigin(p);
  int x = o.x + DialogUnitsToPixelsX(t.x), y = o.y + DialogUnitsToPixelsY(t.y);
  int w = DialogUnitsToPixelsX(t.x + t.width) - DialogUnitsToPixelsX(t.x);
  int h = DialogUnitsToPixelsY(t.y + t.height) - DialogUnitsToPixelsY(t.y);
  if (r->control == ControlKind::Combo) h = std::min(h, 21);
  Fl_Widget* widget = MakeControlWidget(r, x, y, std::max(0, w), std::max(0, h));
  r->widget = widget;
  GroupOf(p)->add(widget);
  if (r->control == ControlKind::Image && !t.text.empty()) {
    Bitmap image = LoadBitmapResource(t.text);
    r->image = image != Bitmap{} ? image : LoadIconResource(t.text);
  }
  if (t.style & WS_DISABLED) EnableWindow(r->handle, false);
  RefreshControl(r);
  return r->handle;
}

void ShowModeless(Window dialog, DialogProc proc, bool visible) {
  Record* r = Find(dialog);
  if (!r) return;
  r->dialogProc = proc;
  Message m;
  m.msg = WM_INITDIALOG;
  Send(r, m);
  if (visible && Find(dialog)) ShowWindow(dialog, SW_SHOW);
}

namespace {

// Installed while the innermost modal dialog has ended: its loop, which a timer or a posted
// message that ended it returns into, goes on at once rather than wait for an event.
void WakeModalLoop(void*) {
  const Record* innermost =
      ui_state.modalLoops.empty() ? nullptr : Find(ui_state.modalLoops.back());
  if (!innermost || !innermost->ended) Fl::remove_idle(WakeModalLoop);
}

// The dialog's loop counts among the modal loops while RunModal runs, also when a
// callback's exception leaves it.
struct ModalLoop {
  explicit ModalLoop(Window dialog) : dialog(dialog) { ui_state.modalLoops.push_back(dialog); }
  ~ModalLoop() { std::erase(ui_state.modalLoops, dialog); }
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;
  Window dialog;
};

}  // namespace

intptr_t RunModal(Window dialog, DialogProc proc) {
  Record* r = Find(dialog);
  if (!r) return -1;
  r->dialogProc = proc;
  r->modal = true;
  Window owner = r->owner;
  if (Record* o = Find(owner)) o->disabledByModal++;
  const ModalLoop loop(dialog);
  try {
    Message m;
    m.msg = WM_INITDIALOG;
    Send(r, m);
    if ((r = Find(dialog)) && !r->ended) ShowWindow(dialog, SW_SHOW);
  } catch (const std::bad_alloc&) {
    // The dialog could not start: its owner takes input again, and it goes.
    if (Record* o = Find(owner)) o->disabledByModal--;
    DestroyWindow(dialog);
    throw;
  }
  // Each event of the loop is an outermost dispatch of its own.
  while ((r = Find(dialog)) && !r->ended)
    Fl::wait(1.0);
  intptr_t result = r ? r->result : 0;
  if (Record* o = Find(owner)) o->disabledByModal--;
  if (r) DestroyWindow(dialog);
  if (Record* o = Find(owner); o && o->widget->visible()) {
    TakeFocusOnScreen(o, kNoWindow);
    Activate(o, WA_ACTIVE);
  }
  return result;
}

void EndDialog(Window dialog, intptr_t result) {
  Record* r = Find(dialog);
  if (!r) return;
  r->result = result;
  r->ended = true;
  if (!r->modal) {
    DestroyWindow(dialog);
  } else {
    r->widget->hide();
    if (ui_state.active == dialog) ui_state.active = kNoWindow;
    if (!Fl::has_idle(WakeModalLoop)) Fl::add_idle(WakeModalLoop);
  }
}

void DestroyWindow(Window window) {
  if (Record* r = Find(window)) DestroyRecord(r);
}

bool IsWindow(Window window) {
  return Find(window) != nullptr;
}

Window GetDlgItem(Window dialog, int id) {
  Record* d = Find(dialog);
  if (!d) return kNoWindow;
  for (auto& [handle, r] : ui_state.windows)
    if (r->parent == d && r->kind == Kind::Control && r->id == id) return r->handle;
  return kNoWindow;
}

int GetDlgCtrlID(Window control) {
  Record* r = Find(control);
  return r ? r->id : 0;
}

WindowProc SetWindowProc(Window window, WindowProc proc) {
  Record* r = Find(window);
  if (!r) return nullptr;
  WindowProc old = r->proc;
  r->proc = proc;
  return old;
}

intptr_t CallWindowProc(WindowProc proc, Window window, const Message& message) {
  return proc && Find(window) ? proc(window, message) : 0;
}

intptr_t DefWindowProc(Window window, const Message& message) {
  Record* r = Find(window);
  if (!r) return 0;
  return r->kind == Kind::Control ? ControlWindowProc(window, message)
                                  : DialogWindowProc(window, message);
}

intptr_t SendMessage(Window window, const Message& message) {
  return Send(Find(window), message);
}

void PostMessage(Window window, const Message& message) {
  ui_state.posted.push_back({window, message, nullptr});
  if (!ui_state.postedScheduled) {
    ui_state.postedScheduled = true;
    Fl::add_timeout(0.0, DispatchPosted);
  }
}

void detail::PostTask(std::function<void()> task) {
  ui_state.posted.push_back({kNoWindow, Message{}, std::move(task)});
  if (!ui_state.postedScheduled) {
    ui_state.postedScheduled = true;
    Fl::add_timeout(0.0, DispatchPosted);
  }
}

void SetWindowText(Window window, std::string_view text) {
  Record* r = Find(window);
  if (!r) return;
  r->text = std::string(text);
  if (r->kind == Kind::TopLevel) {
    // Through Fl_Window: only its copy_label passes the title on to the X window.
    static_cast<Fl_Window*>(r->widget)->copy_label(r->text.c_str());
  } else if (r->kind == Kind::Control) {
    RefreshControl(r);
  }
}

void SetColours(Window window, uint32_t text, uint32_t background) {
  SetTextColour(window, text);
  SetBackgroundColour(window, background);
}

void SetTextColour(Window window, uint32_t text) {
  Record* r = Find(window);
  if (!r) return;
  r->textColour = text;
  if (r->kind == Kind::Control)
    RefreshControl(r);
  else
    r->widget->redraw();
}

void SetBackgroundColour(Window window, uint32_t background) {
  Record* r = Find(window);
  if (!r) return;
  r->backColour = background;
  if (r->kind == Kind::Control)
    RefreshControl(r);
  else
    r->widget->redraw();
}

uint32_t GetTextColour(Window window) {
  Record* r = Find(window);
  return r ? ResolvedText(r) : 0;
}

uint32_t GetBackgroundColour(Window window) {
  Record* r = Find(window);
  return r ? ResolvedBack(r) : 0;
}

Font CreateFont(std::string_view face, int pointSize, bool bold, bool italic) {
  std::string name(face);
  int base = FL_FREE_FONT;
  std::string lower = name;
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("times") != std::string::npos)
    base = FL_TIMES;
  else if (lower.find("courier") != std::string::npos)
    base = FL_COURIER;
  FontRecord font;
  font.face = base + (bold ? 1 : 0) + (italic ? 2 : 0);
  font.size = pointSize > 0 ? (pointSize * 96 + 36) / 72 : 11;
  uint32_t handle = NewHandle();
  ui_state.fonts[handle] = font;
  return static_cast<Font>(handle);
}

void SetFont(Window window, Font font) {
  Record* r = Find(window);
  if (!r) return;
  r->font = font;
  if (r->kind == Kind::Control)
    RefreshControl(r);
  else
    r->widget->redraw();
}

// ---- Visibility, enabling, focus --------------------------------------------------------

void ShowWindow(Window window, int command) {
  Record* r = Find(window);
  if (!r) return;
  Fl_Widget* w = r->widget;
  if (r->kind != Kind::TopLevel) {
    if (command == SW_HIDE)
      w->hide();
    else
      w->show();
    if (r->parent) {
      if (Record* top = TopLevelOf(r)) top->widget->redraw();
    }
    return;
  }
  switch (command) {
    case SW_HIDE:
      w->hide();
      if (ui_state.active == window) ui_state.active = kNoWindow;
      break;
    case SW_MINIMIZE:
      r->minimized = true;
      w->hide();
      if (ui_state.active == window) ui_state.active = kNoWindow;
      break;
    case SW_SHOWNOACTIVATE:
      r->minimized = false;
      r->showWithoutFocus = true;
      w->show();
      break;
    default: {
      r->minimized = false;
      const Window before = ui_state.active;
      w->show();
      if (!(r = Find(window))) return;
      TakeFocusOnScreen(r, before);
      Activate(r, WA_ACTIVE);
      break;
    }
  }
}

bool IsWindowVisible(Window window) {
  Record* r = Find(window);
  return r && r->widget->visible_r();
}

bool IsIconic(Window window) {
  Record* r = Find(window);
  return r && r->minimized;
}

void EnableWindow(Window window, bool enable) {
  Record* r = Find(window);
  if (!r) return;
  r->enabled = enable;
  if (r->kind != Kind::TopLevel) {
    if (enable)
      r->widget->activate();
    else
      r->widget->deactivate();
  }
}

bool IsWindowEnabled(Window window) {
  Record* r = Find(window);
  return r && r->enabled && !(r->kind == Kind::TopLevel && r->disabledByModal > 0);
}

void SetFocus(Window window) {
  Record* r = Find(window);
  if (!r) return;
  Record* top = TopLevelOf(r);
  if (top->widget->visible()) {
    const Window before = ui_state.active;
    static_cast<Fl_Window*>(top->widget)->show();  // raises it
    TakeFocusOnScreen(top, before);
    Activate(top, WA_ACTIVE);
  }
  if (!Find(window)) return;
  Window before = ui_state.focus;
  if (before == window) return;
  ui_state.focus = window;
  if (r->kind == Kind::Control) {
    r->widget->take_focus();
  } else {
    Fl::focus(r->widget);
  }
  FocusMoved(before, window);
}

Window GetFocus() {
  return ui_state.focus;
}
Window GetActiveWindow() {
  return ui_state.active;
}

// ---- Geometry ---------------------------------------------------------------------------

Rect GetClientRect(Window window) {
  Record* r = Find(window);
  return r ? ClientRectOf(r) : Rect{};
}

Point ClientToScreen(Window window, Point p) {
  Record* r = Find(window);
  if (!r) return p;
  Record* top = TopLevelOf(r);
  Point o = ClientOrigin(r);
  return {top->widget->x() + o.x + p.x, top->widget->y() + o.y + p.y};
}

Rect GetWindowRect(Window window) {
  Record* r = Find(window);
  if (!r) return {};
  if (r->kind == Kind::TopLevel) {
    return {r->widget->x(), r->widget->y() - CaptionBand(r), r->widget->x() + r->widget->w(),
            r->widget->y() + r->widget->h()};
  }
  Record* top = TopLevelOf(r);
  int x = top->widget->x() + r->widget->x(), y = top->widget->y() + r->widget->y();
  return {x, y, x + r->widget->w(), y + r->widget->h()};
}

void SetWindowPos(Window window, int x, int y, int width, int height, uint32_t flags) {
  Record* r = Find(window);
  if (!r) return;
  Fl_Widget* w = r->widget;
  if (r->kind == Kind::TopLevel) {
    int extraW = r->vscroll ? kScrollBarSize : 0;
    int extraH = r->menuHeight + (r->hscroll ? kScrollBarSize : 0);
    int nx = (flags & SWP_NOMOVE) ? w->x() : x;
    int ny = (flags & SWP_NOMOVE) ? w->y() : y + CaptionBand(r);
    int nw = (flags & SWP_NOSIZE) ? w->w() : std::max(1, width + extraW);
    int nh = (flags & SWP_NOSIZE) ? w->h() : std::max(1, height + extraH);
    static_cast<TopWindow*>(w)->Place(nx, ny, nw, nh);
  } else {
    Point o = ClientOrigin(r->parent);
    int nx = (flags & SWP_NOMOVE) ? w->x() : o.x + x, ny = (flags & SWP_NOMOVE) ? w->y() : o.y + y;
    int nw = (flags & SWP_NOSIZE) ? w->w() : std::max(0, width);
    int nh = (flags & SWP_NOSIZE) ? w->h() : std::max(0, height);
    bool sized = nw != w->w() || nh != w->h();
    w->resize(nx, ny, nw, nh);
    TopLevelOf(r)->widget->redraw();
    if (sized && r->kind == Kind::Pane) {
      Message m;
      m.msg = WM_SIZE;
      Rect c = ClientRectOf(r);
      m.x = c.Width();
      m.y = c.Height();
      Send(r, m);
    }
  }
  if (!Find(window)) return;
  if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
  if (flags & SWP_SHOWWINDOW)
    ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
}

void SetWindowPos(Window window, Window insertAfter, int x, int y, int width, int height,
                  uint32_t flags) {
  Record* r = Find(window);
  if (r && r->kind == Kind::TopLevel &&
      (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST))
    SetAboveState(r, insertAfter == HWND_TOPMOST);
  SetWindowPos(window, x, y, width, height, flags);
}

Point GetCursorPos() {
  return {Fl::event_x_root(), Fl::event_y_root()};
}

// ---- Painting ---------------------------------------------------------------------------

void InvalidateRect(Window window, const Rect* rect, bool erase) {
  Record* r = Find(window);
  if (!r) return;
  uchar bits = erase ? FL_DAMAGE_USER2 : FL_DAMAGE_USER1;
  if (r->kind == Kind::TopLevel) {
    Point o = ClientOrigin(r);
    Rect client = ClientRectOf(r);
    Rect area = rect
                    ? Rect{rect->left + o.x, rect->top + o.y, rect->right + o.x, rect->bottom + o.y}
                    : Rect{o.x, o.y, o.x + client.Width(), o.y + client.Height()};
    if (!rect) {
      r->dirtyAll = true;
      r->dirty.reset();
    } else if (!r->dirtyAll) {
      r->dirty = r->dirty ? Union(*r->dirty, area) : area;
    }
    r->widget->damage(bits, area.left, area.top, area.Width(), area.Height());
  } else {
    r->widget->damage(bits);
  }
}

void UpdateWindow(Window window) {
  // Inside a paint the window is being painted already.
  if (Find(window) && !ui_state.painting) Fl::flush();
}

// ---- Timers and the loop ----------------------------------------------------------------

void SetTimer(Window window, int id, int milliseconds) {
  if (!Find(window)) return;
  KillTimer(window, id);
  auto timer = std::make_unique<Timer>();
  timer->window = window;
  timer->id = id;
  timer->seconds = std::max(1, milliseconds) / 1000.0;
  Fl::add_timeout(timer->seconds, TimerCallback, timer.get());
  ui_state.timers.push_back(std::move(timer));
}

void KillTimer(Window window, int id) {
  auto& timers = ui_state.timers;
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if ((*it)->window == window && (*it)->id == id) {
      Fl::remove_timeout(TimerCallback, it->get());
      timers.erase(it);
      return;
    }
  }
}

bool PumpMessage() {
  if (Fl::ready() || Fl::damage()) {
    Fl::wait(0.0);
    return true;
  }
  return false;
}

void PumpOrSleep() {
  if (!PumpMessage()) Fl::wait(0.001);
}

// ---- Images, cursors, tooltips ----------------------------------------------------------

namespace {

Fl_RGB_Image* DecodePng(const platform::Resource& resource) {
  Fl_PNG_Image png(nullptr, resource.bytes.data(), static_cast<int>(resource.bytes.size()));
  if (png.w() <= 0 || png.h() <= 0 || png.d() < 3) return nullptr;
  return static_cast<Fl_RGB_Image*>(png.copy());
}

Bitmap LoadImage(std::string_view name, std::string_view type) {
  std::optional<platform::Resource> resource = platform::FindResource(name, type);
  if (!resource) return Bitmap{};
  Fl_RGB_Image* image = DecodePng(*resource);
  if (!image) return Bitmap{};
  uint32_t handle = NewHandle();
  ui_state.images[handle] = {image};
  return static_cast<Bitmap>(handle);
}

}  // namespace

Bitmap LoadBitmapResource(std::string_view name) {
  return LoadImage(name, "BITMAP");
}
Bitmap LoadIconResource(std::string_view name) {
  return LoadImage(name, "ICON");
}

Bitmap LoadStandardIcon(StandardIcon icon) {
  Bitmap& made = ui_state.standardIcons[static_cast<size_t>(icon)];
  if (made == Bitmap{}) {
    const uint32_t handle = NewHandle();
    ui_state.images[handle] = {RenderStandardIcon(icon)};
    made = static_cast<Bitmap>(handle);
  }
  return made;
}

Point BitmapSize(Bitmap bitmap) {
  Fl_RGB_Image* image = ImageOf(bitmap);
  return image ? Point{image->w(), image->h()} : Point{};
}

void SetButtonImage(Window button, Bitmap bitmap) {
  if (Record* r = Find(button)) {
    r->image = bitmap;
    RefreshControl(r);
  }
}

void SetStaticImage(Window label, Bitmap bitmap) {
  SetButtonImage(label, bitmap);
}

void SetIcon(Window window, Bitmap icon) {
  Record* r = Find(window);
  if (!r) return;
  Message m;
  m.msg = WM_SETICON;
  Send(r, m);
  r = Find(window);
  if (r && r->kind == Kind::TopLevel) {
    if (Fl_RGB_Image* image = ImageOf(icon)) static_cast<Fl_Window*>(r->widget)->icon(image);
  }
}

Cursor LoadStandardCursor(StandardCursor standard) {
  for (auto& [handle, c] : ui_state.cursors)
    if (!c.image && c.standard == standard) return static_cast<Cursor>(handle);
  uint32_t handle = NewHandle();
  ui_state.cursors[handle].standard = standard;
  return static_cast<Cursor>(handle);
}

Cursor LoadCursorResource(std::string_view name) {
  std::optional<platform::Resource> resource = platform::FindResource(name, "CURSOR");
  if (!resource) return Cursor{};
  Fl_RGB_Image* image = DecodePng(*resource);
  if (!image) return Cursor{};
  CursorRecord c;
  c.image = image;
  if (std::optional<std::string_view> hot = resource->Attribute("hotspot")) {
    std::string text(*hot);
    std::sscanf(text.c_str(), "%d,%d", &c.hotX, &c.hotY);
  }
  uint32_t handle = NewHandle();
  ui_state.cursors[handle] = c;
  return static_cast<Cursor>(handle);
}

void SetCursor(Cursor cursor) {
  ui_state.cursor = cursor;
  Record* target = Find(ui_state.mouseWindow);
  if (!target) target = Find(ui_state.active);
  if (target && target->widget->visible())
    ApplyCursorTo(static_cast<Fl_Window*>(target->widget), cursor);
}

Cursor GetCursor() {
  return ui_state.cursor;
}

void AddTooltip(Window control, std::string_view text) {
  Record* r = Find(control);
  if (!r) return;
  r->tooltip = std::string(text);
  r->widget->copy_tooltip(r->tooltip.c_str());
}

std::string GetTooltip(Window control) {
  Record* r = Find(control);
  return r ? r->tooltip : std::string();
}

void SetAccelerators(Window window, const std::vector<Accel>& table) {
  if (!Find(window)) return;
  ui_state.accelWindow = window;
  ui_state.accelerators = table;
}

}  // namespace qvx::ui
