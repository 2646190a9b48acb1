#include "platform/automation.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>

#include "platform/ui_internal.h"

namespace qvx::ui::automation {

using namespace detail;

namespace {

Record* Control(Window window) {
  Record* r = Find(window);
  return r && r->kind == Kind::Control ? r : nullptr;
}

Record* SearchControl(Record* parent, int id) {
  for (auto& [handle, r] : ui_state.windows) {
    if (r->parent != parent) continue;
    if (r->kind == Kind::Control && r->id == id) return r.get();
    if (r->kind == Kind::Pane)
      if (Record* inner = SearchControl(r.get(), id)) return inner;
  }
  return nullptr;
}

int FltkKey(int vk) {
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
  if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) return vk;
  if (vk >= VK_F1 && vk < VK_F1 + 24) return FL_F + (vk - VK_F1 + 1);
  switch (vk) {
    case VK_LEFT:
      return FL_Left;
    case VK_RIGHT:
      return FL_Right;
    case VK_UP:
      return FL_Up;
    case VK_DOWN:
      return FL_Down;
    case VK_SHIFT:
      return FL_Shift_L;
    case VK_CONTROL:
      return FL_Control_L;
    case VK_MENU:
      return FL_Alt_L;
    case VK_ESCAPE:
      return FL_Escape;
    case VK_RETURN:
      return FL_Enter;
    case VK_TAB:
      return FL_Tab;
    case VK_BACK:
      return FL_BackSpace;
    case VK_DELETE:
      return FL_Delete;
    case VK_HOME:
      return FL_Home;
    case VK_END:
      return FL_End;
    case VK_PRIOR:
      return FL_Page_Up;
    case VK_NEXT:
      return FL_Page_Down;
  }
  return 0;
}

// Stamps the event being made with the X server's time now, as a real event carries the
// time it was made. The toolkit grabs the pointer and the keyboard for a dropped list at the
// time of the last event and lets them go at the time of the last event then; the server
// ignores a release dated before its grab, so an event without a time (a grab at the
// server's time, a release at the time of an event the grab itself caused) could leave the
// keyboard grabbed. The time is that of an empty append to a property of the event's window.
void StampEventTime(Record* top) {
  auto* window = static_cast<Fl_Window*>(top->widget);
  if (!window->shown()) return;
  Atom stamp = Intern("_QVX_EVENT_TIME");
  XChangeProperty(fl_display, fl_xid(window), stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
  XSync(fl_display, False);
  XEvent e;
  const auto isStamp = [](Display*, XEvent* e, XPointer atom) -> Bool {
    return e->type == PropertyNotify && e->xproperty.atom == *reinterpret_cast<Atom*>(atom);
  };
  if (XCheckIfEvent(fl_display, &e, isStamp, reinterpret_cast<XPointer>(&stamp)))
    fl_event_time = e.xproperty.time;
}

// Sets FLTK's event state for a mouse event at client pixel (x, y) of `r`.
Fl_Window* PrepareMouse(Record* r, int x, int y, int state) {
  Record* top = TopLevelOf(r);
  StampEventTime(top);
  Point o = ClientOrigin(r);
  Fl::e_x = o.x + x;
  Fl::e_y = o.y + y;
  Fl::e_x_root = top->widget->x() + Fl::e_x;
  Fl::e_y_root = top->widget->y() + Fl::e_y;
  Fl::e_state = state;
  Fl::e_clicks = 0;
  Fl::e_is_click = 0;
  return static_cast<Fl_Window*>(top->widget);
}

void MouseButton(Window window, int x, int y, bool right, bool down) {
  Record* r = Find(window);
  if (!r) return;
  int button = right ? FL_BUTTON3 : FL_BUTTON1;
  Fl_Window* top = PrepareMouse(r, x, y, down ? button : 0);
  Fl::e_keysym = FL_Button + (right ? FL_RIGHT_MOUSE : FL_LEFT_MOUSE);
  Fl::handle(down ? FL_PUSH : FL_RELEASE, top);
}

}  // namespace

Window FindWindowByCaption(std::string_view caption) {
  Window hidden{};
  for (auto& [handle, r] : ui_state.windows) {
    if (r->kind != Kind::TopLevel || r->text != caption) continue;
    if (r->widget->visible()) return r->handle;
    if (hidden == kNoWindow) hidden = r->handle;
  }
  return hidden;
}

std::vector<Window> TopLevelWindows() {
  std::vector<Window> out;
  for (auto& [handle, r] : ui_state.windows)
    if (r->kind == Kind::TopLevel) out.push_back(r->handle);
  return out;
}

Window FindControl(Window dialog, int id) {
  Record* d = Find(dialog);
  Record* r = d ? SearchControl(d, id) : nullptr;
  return r ? r->handle : kNoWindow;
}

std::string Text(Window window) {
  return GetWindowText(window);
}
bool IsChecked(Window button) {
  return GetCheck(button) == BST_CHECKED;
}
int Selection(Window list) {
  return GetCurSel(list);
}
std::string SelectedText(Window list) {
  return GetItemText(list, GetCurSel(list));
}
bool IsEnabled(Window window) {
  return IsWindowEnabled(window);
}
bool IsVisible(Window window) {
  return IsWindowVisible(window);
}
uint32_t TextColour(Window window) {
  return GetTextColour(window);
}
uint32_t BackgroundColour(Window window) {
  return GetBackgroundColour(window);
}
std::string Tooltip(Window control) {
  return GetTooltip(control);
}
int TrackbarPosition(Window trackbar) {
  return TrackbarGetPos(trackbar);
}

bool IsPressed(Window button) {
  Record* r = Control(button);
  return r && r->pressed;
}

int MenuState(Window window, int command) {
  Menu menu = GetMenu(window);
  return menu == Menu{} ? -1 : GetMenuState(menu, command, MF_BYCOMMAND);
}

std::vector<std::string> ShownMenu(Window window) {
  Record* r = Find(window);
  if (!r || r->kind != Kind::TopLevel) return {};
  if (r->menuBar) RebuildMenuBar(r);
  return ShownMenuLines(r);
}

std::string ScreenTitle(Window window) {
  Record* r = Find(window);
  if (!r || r->kind != Kind::TopLevel) return {};
  Fl::flush();
  ::Window xid = fl_xid(static_cast<Fl_Window*>(r->widget));
  if (!xid) return {};
  Atom name = XInternAtom(fl_display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(fl_display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(fl_display, xid, name, 0, 4096, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

void Click(Window control) {
  Record* r = Control(control);
  if (!r || !r->enabled || !IsWindowEnabled(TopLevelOf(r)->handle)) return;
  ClickButton(r);
}

void Press(Window button) {
  Record* r = Control(button);
  if (!r || !r->enabled) return;
  r->pressed = true;
  r->widget->redraw();
  Fl::flush();
}

void Release(Window button) {
  Record* r = Control(button);
  if (!r || !r->pressed) return;
  r->pressed = false;
  r->widget->redraw();
  ClickButton(r);
}

void DoubleClick(Window label) {
  Record* r = Control(label);
  if (!r || !r->enabled) return;
  Click(label);
  if ((r = Control(label)) &&
      (r->control == ControlKind::Label || r->control == ControlKind::Image) &&
      (r->style & SS_NOTIFY)) {
    Notify(r, STN_DBLCLK);
  } else if (r && r->control == ControlKind::List && (r->style & LBS_NOTIFY)) {
    Notify(r, LBN_DBLCLK);
  }
}

void Pick(Window list, int index) {
  Record* r = Control(list);
  if (!r || !r->enabled || index < 0 || index >= static_cast<int>(r->items.size())) return;
  SetCurSel(list, index);
  if (r->control == ControlKind::Combo) {
    Notify(r, CBN_SELENDOK);
    if ((r = Control(list))) Notify(r, CBN_SELCHANGE);
  } else if (r->control == ControlKind::List && (r->style & LBS_NOTIFY)) {
    Notify(r, LBN_SELCHANGE);
  }
}

void TypeText(Window edit, std::string_view text) {
  Record* r = Control(edit);
  if (!r || r->control != ControlKind::Edit || !r->enabled) return;
  auto* input = static_cast<Fl_Input*>(r->widget);
  input->value(std::string(text).c_str());
  input->do_callback();
}

void TrackbarRequest(Window trackbar, int code, int position) {
  Record* r = Control(trackbar);
  if (!r || r->control != ControlKind::Trackbar || !r->enabled) return;
  if (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) {
    TrackbarSetPos(trackbar, position, true);
    NotifyScroll(r, code, TrackbarGetPos(trackbar));
  } else if (code == TB_ENDTRACK) {
    NotifyScroll(r, code, 0);
  } else {
    TrackbarStep(r, code);
  }
}

void DragTrackbar(Window trackbar, int position) {
  TrackbarRequest(trackbar, TB_THUMBTRACK, position);
  TrackbarRequest(trackbar, TB_THUMBPOSITION, position);
  TrackbarRequest(trackbar, TB_ENDTRACK);
}

void ScrollRequest(Window window, int bar, int code, int position) {
  Record* r = Find(window);
  if (!r) return;
  Message m;
  m.code = code;
  m.pos = code == SB_THUMBTRACK || code == SB_THUMBPOSITION ? position : 0;
  if (bar == SB_CTL) {
    NotifyScroll(r, code, m.pos);
    return;
  }
  m.msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  Send(r, m);
}

namespace {

// Sends one key event of `virtualKey` to the top-level window of `target`, which a key
// going down focuses first (a key coming up goes where the focus is).
void SendKeyEvent(Window target, int virtualKey, uint8_t modifiers, int event) {
  Record* r = Find(target);
  if (!r) return;
  if (event == FL_KEYDOWN) SetFocus(target);
  if (!(r = Find(target))) return;
  StampEventTime(TopLevelOf(r));
  Fl_Window* top = static_cast<Fl_Window*>(TopLevelOf(r)->widget);
  int key = FltkKey(virtualKey);
  Fl::e_keysym = key;
  Fl::e_state = ((modifiers & FCONTROL) ? FL_CTRL : 0) | ((modifiers & FALT) ? FL_ALT : 0) |
                ((modifiers & FSHIFT) ? FL_SHIFT : 0);
  char text[2] = {0, 0};
  if (event == FL_KEYDOWN && key >= ' ' && key < 127 && !(modifiers & (FCONTROL | FALT)))
    text[0] = static_cast<char>(key);
  Fl::e_text = text;
  Fl::e_length = text[0] ? 1 : 0;
  Fl::handle(event, top);
  Fl::e_text = const_cast<char*>("");
  Fl::e_length = 0;
}

}  // namespace

void KeyDown(Window target, int virtualKey, uint8_t modifiers) {
  SendKeyEvent(target, virtualKey, modifiers, FL_KEYDOWN);
}

void KeyUp(Window target, int virtualKey, uint8_t modifiers) {
  SendKeyEvent(target, virtualKey, modifiers, FL_KEYUP);
}

void PressKey(Window target, int virtualKey, uint8_t modifiers) {
  KeyDown(target, virtualKey, modifiers);
  KeyUp(target, virtualKey, modifiers);
}

bool ChooseMenu(Window window, int command) {
  Record* r = Find(window);
  Menu menu = GetMenu(window);
  if (!r || menu == Menu{}) return false;
  int state = GetMenuState(menu, command, MF_BYCOMMAND);
  if (state < 0 || (state & (MF_GRAYED | MF_DISABLED | MF_POPUP))) return false;
  Message m;
  m.msg = WM_COMMAND;
  m.id = command;
  m.code = kMenuCommand;
  detail::Send(r, m);
  return true;
}

void MouseMove(Window window, int x, int y, uint32_t keys) {
  Record* r = Find(window);
  if (!r) return;
  int state = ((keys & MK_LBUTTON) ? FL_BUTTON1 : 0) | ((keys & MK_RBUTTON) ? FL_BUTTON3 : 0) |
              ((keys & MK_MBUTTON) ? FL_BUTTON2 : 0) | ((keys & MK_SHIFT) ? FL_SHIFT : 0) |
              ((keys & MK_CONTROL) ? FL_CTRL : 0);
  Fl_Window* top = PrepareMouse(r, x, y, state);
  Fl::handle(Fl::pushed() ? FL_DRAG : FL_MOVE, top);
}

void MouseDown(Window window, int x, int y, bool right) {
  MouseButton(window, x, y, right, true);
}
void MouseUp(Window window, int x, int y, bool right) {
  MouseButton(window, x, y, right, false);
}

void Close(Window window) {
  Send(window, SysCommand(SC_CLOSE));
}

intptr_t Send(Window window, const Message& message) {
  return SendMessage(window, message);
}

void AnswerNextMessageBox(int result) {
  ui_state.script.messageBoxAnswers.push_back(result);
}
void AnswerNextFileDialog(std::optional<std::string> path) {
  ui_state.script.fileAnswers.push_back(std::move(path));
}
void AnswerNextFolderPicker(std::optional<std::string> folder) {
  ui_state.script.folderAnswers.push_back(std::move(folder));
}
const std::vector<std::string>& MessageBoxesShown() {
  return ui_state.script.messageBoxes;
}
const std::vector<FileDialogRequest>& FileDialogsShown() {
  return ui_state.script.fileRequests;
}
const std::vector<std::string>& FolderPickersShown() {
  return ui_state.script.folderRequests;
}

namespace {

// The X window of a shown top-level window of ours, 0 otherwise.
::Window ScreenWindowOf(Window window) {
  Record* r = Find(window);
  if (!r || r->kind != Kind::TopLevel) return 0;
  auto* w = static_cast<Fl_Window*>(r->widget);
  return w->shown() ? fl_xid(w) : 0;
}

// Our top-level window whose X window that is, or none.
Window WindowOfScreen(::Window xid) {
  if (!xid) return kNoWindow;
  for (auto& [handle, r] : ui_state.windows)
    if (r->kind == Kind::TopLevel && ScreenWindowOf(r->handle) == xid) return r->handle;
  return kNoWindow;
}

}  // namespace

bool WindowManagerRunning() {
  return WindowManagerRuns();
}

std::vector<Window> StackingOrder() {
  Fl::flush();
  XSync(fl_display, False);
  const ::Window root = RootWindow(fl_display, fl_screen);
  std::vector<unsigned long> stack =
      Property32(root, Intern("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
  if (stack.empty()) {
    ::Window parent = 0, rootReturn = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(fl_display, root, &rootReturn, &parent, &children, &count) && children) {
      stack.assign(children, children + count);
      XFree(children);
    }
  }
  std::vector<Window> order;
  for (unsigned long xid : stack)
    if (Window w = WindowOfScreen(xid); w != kNoWindow) order.push_back(w);
  return order;
}

Window ScreenOwner(Window window) {
  const ::Window xid = ScreenWindowOf(window);
  ::Window owner = 0;
  if (!xid || !XGetTransientForHint(fl_display, xid, &owner)) return kNoWindow;
  return WindowOfScreen(owner);
}

std::vector<std::string> ScreenStates(Window window) {
  std::vector<std::string> names;
  const ::Window xid = ScreenWindowOf(window);
  if (!xid) return names;
  for (unsigned long atom : Property32(xid, Intern("_NET_WM_STATE"), XA_ATOM)) {
    if (char* name = XGetAtomName(fl_display, atom)) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

Rect ScreenFrame(Window window) {
  ::Window xid = ScreenWindowOf(window);
  const ::Window root = RootWindow(fl_display, fl_screen);
  // The window manager's frame is the window's ancestor among the root's children.
  for (;;) {
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!xid || !XQueryTree(fl_display, xid, &rootReturn, &parent, &children, &count)) return {};
    if (children) XFree(children);
    if (parent == root) break;
    xid = parent;
  }
  ::Window rootReturn = 0;
  int x = 0, y = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(fl_display, xid, &rootReturn, &x, &y, &w, &h, &border, &depth)) return {};
  const int b = static_cast<int>(border);
  return {x, y, x + static_cast<int>(w) + 2 * b, y + static_cast<int>(h) + 2 * b};
}

Window ScreenFocus() {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(fl_display, &focus, &revert);
  return WindowOfScreen(focus);
}

namespace {

// Moves the pointer on the X server to client pixel (x, y) of a shown window or pane, once
// the window manager has put its window on the screen (a window just shown is not there
// yet). False when the window is not shown.
bool MovePointerOnScreen(Window window, int x, int y) {
  Record* r = Find(window);
  const ::Window xid = r ? ScreenWindowOf(TopLevelOf(r)->handle) : 0;
  if (!xid) return false;
  RunUntil(
      [xid] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(fl_display, xid, &attributes) &&
               attributes.map_state == IsViewable;
      },
      2000);
  if (!(r = Find(window))) return false;
  const Point o = ClientOrigin(r);
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  XTranslateCoordinates(fl_display, xid, RootWindow(fl_display, fl_screen), o.x + x, o.y + y,
                        &rootX, &rootY, &child);
  XTestFakeMotionEvent(fl_display, fl_screen, rootX, rootY, CurrentTime);
  return true;
}

// While a client's grab has frozen a device (a window manager's grab of a click, until it has
// focused and raised the window), the X server holds the input back but moves the pointer on
// at once: a release made meanwhile lands where the pointer went next, and a press made
// meanwhile is lost as one of a button still down. A hand lets a button go and moves on only
// after the press has been taken, so each button and key made here waits until the server has
// processed it: until the logical state of the pointer's buttons or of the keyboard shows it.
// The program's events are not run meanwhile (a key may open a modal dialog).
constexpr std::chrono::milliseconds kInputPatience{2000};

void AwaitInputTaken(const std::function<bool()>& taken) {
  XFlush(fl_display);
  const auto end = std::chrono::steady_clock::now() + kInputPatience;
  while (!taken() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ButtonOnScreen(Window window, int x, int y, bool right, bool down) {
  if (!MovePointerOnScreen(window, x, y)) return;
  XTestFakeButtonEvent(fl_display, right ? Button3 : Button1, down, CurrentTime);
  const unsigned mask = right ? Button3Mask : Button1Mask;
  AwaitInputTaken([&] {
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned state = 0;
    XQueryPointer(fl_display, RootWindow(fl_display, fl_screen), &root, &child, &rootX, &rootY,
                  &windowX, &windowY, &state);
    return ((state & mask) != 0) == down;
  });
}

// The key of an X key code held down or let go.
void KeyCodeOnScreen(KeyCode code, bool down) {
  XTestFakeKeyEvent(fl_display, code, down, CurrentTime);
  AwaitInputTaken([&] {
    char keys[32];
    XQueryKeymap(fl_display, keys);
    return ((keys[code / 8] >> (code % 8) & 1) != 0) == down;
  });
}

// The key of an X keysym held down or let go.
void KeyOnScreen(KeySym keysym, bool down) {
  if (const KeyCode code = XKeysymToKeycode(fl_display, keysym)) KeyCodeOnScreen(code, down);
}

// The modifier keys of FCONTROL, FALT and FSHIFT held down or let go.
void ModifiersOnScreen(uint8_t modifiers, bool down) {
  if (modifiers & FCONTROL) KeyOnScreen(XK_Control_L, down);
  if (modifiers & FALT) KeyOnScreen(XK_Alt_L, down);
  if (modifiers & FSHIFT) KeyOnScreen(XK_Shift_L, down);
}

}  // namespace

void ClickOnScreen(Window window, int x, int y) {
  MouseDownOnScreen(window, x, y);
  MouseUpOnScreen(window, x, y);
}

void MouseDownOnScreen(Window window, int x, int y, bool right) {
  ButtonOnScreen(window, x, y, right, true);
}

void MouseMoveOnScreen(Window window, int x, int y) {
  if (MovePointerOnScreen(window, x, y)) XFlush(fl_display);
}

void MouseUpOnScreen(Window window, int x, int y, bool right) {
  ButtonOnScreen(window, x, y, right, false);
}

void PressKeyOnScreen(int virtualKey, uint8_t modifiers) {
  // The toolkit's key codes are the X keysyms.
  const KeySym keysym = static_cast<KeySym>(FltkKey(virtualKey));
  ModifiersOnScreen(modifiers, true);
  KeyOnScreen(keysym, true);
  KeyOnScreen(keysym, false);
  ModifiersOnScreen(modifiers, false);
  XFlush(fl_display);
}

void TypeOnScreen(std::string_view text) {
  for (const char c : text) {
    // A printable ASCII character is its own keysym; Shift is held where its key shows the
    // character only with Shift.
    const KeySym keysym = static_cast<unsigned char>(c);
    const KeyCode code = XKeysymToKeycode(fl_display, keysym);
    if (code == 0) continue;
    const bool shifted = XkbKeycodeToKeysym(fl_display, code, 0, 0) != keysym;
    if (shifted) KeyOnScreen(XK_Shift_L, true);
    KeyCodeOnScreen(code, true);
    KeyCodeOnScreen(code, false);
    if (shifted) KeyOnScreen(XK_Shift_L, false);
  }
  XFlush(fl_display);
}

void RunLater(std::function<void()> task) {
  PostTask(std::move(task));
}

bool RunUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    PumpOrSleep();
  }
  return true;
}

void RunFor(int milliseconds) {
  RunUntil([] { return false; }, milliseconds);
}

namespace {

constexpr std::chrono::milliseconds kPaintPatience{10000};

// Waits until the top-level window of `window` has painted what is pending in it (or is
// gone or hidden, or still unpainted after a while). A window just shown paints once the
// display has exposed it, which on a busy machine can take a while. Meanwhile only that
// window's exposures are handled and the pending paints made: no timer, queued task or
// other event runs (a test's later steps run from a timer), so nothing changes the
// windows between what the test checks and the paint the capture reads.
void PaintPending(Window window) {
  const auto end = std::chrono::steady_clock::now() + kPaintPatience;
  for (;;) {
    Record* r = Find(window);
    if (!r || !r->widget->visible_r()) return;
    auto* top = static_cast<TopWindow*>(TopLevelOf(r)->widget);
    XSync(fl_display, False);
    XEvent exposure;
    while (top->shown() && XCheckTypedWindowEvent(fl_display, fl_xid(top), Expose, &exposure))
      fl_handle(exposure);
    // The toolkit paints no window before its first exposure after being shown: until
    // then the window keeps its damage.
    Fl::flush();
    if ((top->Painted() && !top->damage()) || std::chrono::steady_clock::now() >= end) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

Capture CaptureWindow(Window window) {
  Capture capture;
  PaintPending(window);
  Record* r = Find(window);
  if (!r || !r->widget->visible_r()) return capture;
  // The client area in the top-level window's pixmap.
  const Point o = ClientOrigin(r);
  const Rect c = ClientRectOf(r);
  auto* top = static_cast<TopWindow*>(TopLevelOf(r)->widget);
  if (top->ReadPixels(o.x, o.y, c.Width(), c.Height(), capture.pixels)) {
    capture.width = c.Width();
    capture.height = c.Height();
  }
  return capture;
}

Capture CaptureScreen(const std::vector<Window>& windows) {
  Capture capture;
  Rect area{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (Window window : windows) {
    PaintPending(window);
    Record* r = Find(window);
    if (!r || !r->widget->visible_r()) continue;
    const Rect frame = ScreenFrame(TopLevelOf(r)->handle);
    area = {std::min(area.left, frame.left), std::min(area.top, frame.top),
            std::max(area.right, frame.right), std::max(area.bottom, frame.bottom)};
  }
  XSync(fl_display, False);
  area = {std::max(area.left, 0), std::max(area.top, 0),
          std::min(area.right, DisplayWidth(fl_display, fl_screen)),
          std::min(area.bottom, DisplayHeight(fl_display, fl_screen))};
  if (area.Width() <= 0 || area.Height() <= 0) return capture;
  XImage* image = XGetImage(fl_display, RootWindow(fl_display, fl_screen), area.left, area.top,
                            static_cast<unsigned>(area.Width()),
                            static_cast<unsigned>(area.Height()), AllPlanes, ZPixmap);
  if (!image) return capture;
  capture.width = area.Width();
  capture.height = area.Height();
  capture.pixels.resize(static_cast<size_t>(capture.width) * capture.height);
  for (int y = 0; y < capture.height; ++y)
    for (int x = 0; x < capture.width; ++x)
      capture.pixels[static_cast<size_t>(y) * capture.width + x] =
          static_cast<uint32_t>(XGetPixel(image, x, y)) & 0x00FFFFFF;
  XDestroyImage(image);
  return capture;
}

namespace {

struct DroppedListRead {
  Capture capture;
  int ticks = 0;
  bool viewable = false;
};

bool Viewable(Fl_Window* window) {
  XWindowAttributes a{};
  return window->shown() && XGetWindowAttributes(fl_display, fl_xid(window), &a) &&
         a.map_state == IsViewable;
}

// Runs inside the opened list's own loop: the list is the window holding the pointer grab.
// It is read once the server shows it mapped, painted then and there: on a busy machine
// its first exposure can still be on its way.
void ReadAndCloseDroppedList(void* data) {
  auto* read = static_cast<DroppedListRead*>(data);
  Fl_Window* list = Fl::grab();
  if (!list) return;
  if (!read->viewable && ++read->ticks < 100) {
    read->viewable = Viewable(list);
    Fl::repeat_timeout(0.05, ReadAndCloseDroppedList, data);
    return;
  }
  list->redraw();
  Fl::flush();
  list->make_current();
  Capture& capture = read->capture;
  if (uchar* rgb = fl_read_image(nullptr, 0, 0, list->w(), list->h())) {
    capture.width = list->w();
    capture.height = list->h();
    capture.pixels.resize(static_cast<size_t>(capture.width) * capture.height);
    for (size_t i = 0; i < capture.pixels.size(); ++i)
      capture.pixels[i] =
          (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    delete[] rgb;
  }
  Fl::e_keysym = FL_Escape;
  Fl::handle(FL_KEYBOARD, list);
}

}  // namespace

Capture CaptureDroppedList(Window combo) {
  Record* r = Control(combo);
  if (!r || r->control != ControlKind::Combo || !r->widget->visible_r()) return {};
  DroppedListRead read;
  Fl::add_timeout(0.05, ReadAndCloseDroppedList, &read);
  MouseDown(combo, r->widget->w() / 2, r->widget->h() / 2);  // returns once the list closed
  Fl::remove_timeout(ReadAndCloseDroppedList, &read);
  return read.capture;
}

bool Capture::SavePng(const std::string& path) const {
  if (width <= 0 || height <= 0) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint32_t p = At(x, y);
        row[3 * x] = static_cast<png_byte>(p >> 16);
        row[3 * x + 1] = static_cast<png_byte>(p >> 8);
        row[3 * x + 2] = static_cast<png_byte>(p);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return std::fclose(file) == 0 && ok;
}

}  // namespace qvx::ui::automation
