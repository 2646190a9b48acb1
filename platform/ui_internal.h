// The ui layer's own state and its FLTK widgets (private to platform/).
//
// Every window (top-level dialog, pane, control) is a Record kept in UiState under its
// handle; the FLTK widget that shows it carries the Record in its user_data. Widgets
// turn FLTK events into messages through the Record's window procedure.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

class Fl_RGB_Image;

namespace qvx::ui::detail {

enum class Kind { TopLevel, Pane, Control };
enum class ControlKind {
  PushButton,
  OwnerDraw,
  CheckBox,
  RadioButton,
  GroupBox,
  Label,
  Image,
  Etched,
  Edit,
  Combo,
  List,
  Trackbar,
  ScrollBar
};

struct ScrollState {
  int minimum = 0, maximum = 0, position = 0;
};

struct Record {
  Window handle{};
  Kind kind = Kind::Control;
  ControlKind control = ControlKind::Label;
  Fl_Widget* widget = nullptr;
  Record* parent = nullptr;  // the dialog or pane of a pane or control
  Window owner{};            // top-level windows
  int id = 0;
  uint32_t style = 0, exStyle = 0;
  std::string text;
  uint32_t textColour = kDefaultColour, backColour = kDefaultColour;
  Font font{};
  WindowProc proc = nullptr;
  DialogProc dialogProc = nullptr;
  bool modal = false, ended = false, minimized = false, enabled = true;
  int disabledByModal = 0;
  intptr_t result = 0;
  // Top-level windows: the menu bar height, the scroll bars, the part to repaint.
  int menuHeight = 0;
  Menu menu{};
  Fl_Widget* menuBar = nullptr;
  Fl_Widget* hscroll = nullptr;
  Fl_Widget* vscroll = nullptr;
  ScrollState hscrollState, vscrollState;
  std::optional<Rect> dirty;  // the part of the window (its pixels) to repaint, when
  bool dirtyAll = false;      // not the whole window
  // Top-level windows under a window manager (ui_window_manager.cpp).
  bool topmost = false;           // stays above the windows that are not top-most
  bool showWithoutFocus = false;  // the showing under way asks not to be focused
  unsigned long screenOwner = 0;  // the X window its WM_TRANSIENT_FOR names, 0 for none
  // Top-level windows: the control of theirs that last held the focus, which takes it again
  // when the window gets the keyboard.
  Window focusedControl{};
  // Controls.
  int check = 0;
  bool pressed = false;
  std::vector<std::string> items;
  int selection = -1;
  int rangeMin = 0, rangeMax = 100, pageSize = 1, position = 0;
  ScrollState scroll;
  Bitmap image{};
  std::string tooltip;
  // Painting: the last paint of this window ran out of memory and the user was told; and,
  // for top-level windows, the buffer holds a paint that did not finish, so the next
  // flush paints the whole window again rather than show the buffer.
  bool paintFailed = false;
  bool repaintWhole = false;
};

struct Timer {
  Window window{};
  int id = 0;
  double seconds = 0;
};

struct ImageRecord {
  Fl_RGB_Image* image = nullptr;   // owned
  Fl_RGB_Image* greyed = nullptr;  // owned; made when a disabled button first shows it
};
struct CursorRecord {
  StandardCursor standard = StandardCursor::Arrow;
  Fl_RGB_Image* image = nullptr;  // owned; a resource cursor when set
  int hotX = 0, hotY = 0;
};
struct FontRecord {
  int face = 0;
  int size = 11;
};
struct MenuItem {
  std::string text;
  int id = 0;
  uint32_t flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
  Menu popup{};
};
struct MenuRecord {
  std::vector<MenuItem> items;
};

struct Posted {
  Window window{};
  Message message;
  std::function<void()> task;  // set for tasks queued by the automation interface
};

// Scripted answers and records of the automation interface (platform/automation.h).
struct Script {
  std::deque<int> messageBoxAnswers;
  std::deque<std::optional<std::string>> fileAnswers;
  std::deque<std::optional<std::string>> folderAnswers;
  std::vector<std::string> messageBoxes;  // "caption|text|style"
  std::vector<FileDialogRequest> fileRequests;
  std::vector<std::string> folderRequests;  // "title|start folder"
};

// A key held down that the layer repeats (one the X server does not repeat).
struct KeyRepeat {
  Window window{};       // the top-level window the key went down in
  int key = 0;           // FLTK's key code (the X keysym)
  int state = 0;         // FLTK's event state when it went down
  double interval = 0;   // seconds between repeats
  bool sending = false;  // a repeated key-down is being dispatched
};

// A file or folder dialog while it runs (ui_dialogs.cpp): what it was asked for, the
// folder it lists and the pattern of the names listed.
struct FileBrowser {
  FileDialogRequest request;
  bool folders = false;  // a folder picker: lists folders only
  std::string folder;    // without a trailing '/' (the root is "/")
  std::string pattern;
  std::optional<std::string> chosen;
};

// The whole state of the ui layer: one instance, reset by ResetUi.
struct UiState {
  bool initialised = false;
  uint32_t nextHandle = 0x10000;
  std::map<uint32_t, std::unique_ptr<Record>> windows;
  std::vector<std::unique_ptr<Timer>> timers;
  std::map<uint32_t, ImageRecord> images;
  std::map<uint32_t, CursorRecord> cursors;
  std::map<uint32_t, FontRecord> fonts;
  std::map<uint32_t, MenuRecord> menus;
  Window accelWindow{};
  std::vector<Accel> accelerators;
  std::deque<Posted> posted;
  bool postedScheduled = false;
  Window active{}, focus{};
  Window mouseWindow{};  // the top-level window of the last mouse event
  // The dialog or pane that took the last press of the left or right button: it gets the
  // drags and the release, wherever the pointer goes meanwhile.
  Window mouseCapture{};
  std::vector<Window> modalLoops;  // the modal dialogs whose loops run, the innermost last
  bool movingPointer = false;      // a move of the mouse is being dispatched
  bool painting = false;           // a window is being painted
  Cursor cursor{};
  Font defaultFont{};
  KeyRepeat keyRepeat;
  Script script;
  bool outOfMemoryNotice = false;                // the out-of-memory box is waiting or shown
  int dispatchDepth = 0;                         // outermost dispatches running (OutermostDispatch)
  std::map<uint32_t, FileBrowser> fileBrowsers;  // by dialog
  bool watchingMaps = false;  // the toolkit passes every X map event to the layer
  // Message boxes (ui_dialogs.cpp): the standard icons, made once; the address space kept in
  // reserve for a box shown when memory has run out; whether what a box needs is loaded; a
  // failure of the toolkit being told.
  Bitmap standardIcons[4]{};
  void* boxReserve = nullptr;
  bool boxesReady = false;
  bool toolkitFailing = false;
};
extern UiState ui_state;

Record* Find(Window window);
Record* FromWidget(const Fl_Widget* widget);
Record* TopLevelOf(Record* record);
uint32_t NewHandle();

// Messages. Send calls the window's procedure; inside an outermost dispatch a callback's
// std::bad_alloc goes on up through it, outside any it is stopped there as one.
intptr_t Send(Record* record, const Message& message);
void Notify(Record* control, int code);  // WM_COMMAND to the control's parent
void NotifyScroll(Record* control, int code, int pos);
void DrawItem(Record* control, Canvas& canvas);
void Activate(Record* top, int how);
// The layer's focus (UiState::focus) went from `before` to `now`: sends WM_KILLFOCUS and
// WM_SETFOCUS, and the top-level window of a control remembers it (Record::focusedControl).
void FocusMoved(Window before, Window now);
// The toolkit moves the focus itself (Tab and the arrow keys among a dialog's controls, a
// control clicked, a window that gets the keyboard handing it to its first control): the
// layer's focus follows it to the control of ours that holds it.
void FollowToolkitFocus();
void DestroyRecord(Record* record);
void PostTask(std::function<void()> task);  // runs in the message loop, after what is queued

// ---- The outermost dispatch -------------------------------------------------------------
//
// The toolkit calls the layer (an event, a paint, a widget's callback, a timer, a posted
// message or task) and the layer calls the program's window callbacks. A callback that
// runs out of memory throws std::bad_alloc up through every SendMessage that led to it, so
// that no sender carries on half done, to the place where the toolkit called in: there the
// whole command stops and the user is told once (TellOutOfMemory). No exception passes
// through the toolkit's own frames: every override, callback and timeout of the layer that
// the toolkit calls runs its body through OutermostDispatch, or OutermostPaint for a
// paint. A modal loop runs inside a callback, and each of its events is such a dispatch
// of its own. A Send made while no dispatch runs (the program's start, a test acting on a
// window) is the outermost dispatch itself.

// Tells the user, once for every run of failures, that a command ran out of memory.
void TellOutOfMemory(Window window);
// A paint of `window` ran out of memory: what it drew stays, its top-level window paints
// whole at its next flush, and the user is told unless the last paint of that window
// failed too. A paint that finishes ends the run (PaintFinished).
void PaintFailed(Window window);
void PaintFinished(Window window);

// Counts the outermost dispatches running, for Send.
class DispatchScope {
 public:
  DispatchScope() { ++ui_state.dispatchDepth; }
  ~DispatchScope() { --ui_state.dispatchDepth; }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;
};

// Runs `body` as an outermost dispatch for `window` (kNoWindow when it has none): one
// that runs out of memory stops there and is told (`failed`).
template <class Body>
void OutermostDispatch(Window window, Body&& body, void (*failed)(Window) = TellOutOfMemory) {
  DispatchScope scope;
  try {
    body();
  } catch (const std::bad_alloc&) {
    failed(window);
  }
}

// The same for a draw() of `window` called by the toolkit.
template <class Body>
void OutermostPaint(Window window, Body&& body) {
  OutermostDispatch(window, body, PaintFailed);
}

// The handle of a widget's window, kNoWindow for a widget of none.
Window WindowOf(const Fl_Widget* widget);

// A widget's handle() as an outermost dispatch for `window`: `handler` gives whether the
// event was used; an event stopped by a failure counts as used.
template <class Handler>
int HandleOutermost(Window window, Handler&& handler) {
  int used = 1;
  OutermostDispatch(window, [&] { used = handler(); });
  return used;
}

// Drawing clipped to a rectangle for the length of a scope, also one left by an exception.
class ClipScope {
 public:
  ClipScope(int x, int y, int w, int h) { fl_push_clip(x, y, w, h); }
  ~ClipScope() { fl_pop_clip(); }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;
};

// Geometry: the client origin of a window in its top-level window's coordinates, and
// the inset of the edges drawn around a control.
Point ClientOrigin(const Record* record);
int EdgeInset(const Record* record);
Rect ClientRectOf(const Record* record);

// Drawing helpers shared by the widgets (called inside draw()).
uint32_t ResolvedText(const Record* record);
uint32_t ResolvedBack(const Record* record);  // kTransparent possible
void DrawEdges(const Record* record);
Font FontOf(const Record* record);
void ApplyFont(Font font);
void SetColour(uint32_t rgb);

// Menus (ui_menus.cpp).
void RebuildMenuBar(Record* top);
bool CommandGrayed(Menu menu, int id);
// The menu bar as the toolkit holds it: one line per entry, submenu entries indented two
// blanks per level, and a line "-" where a separator is drawn.
std::vector<std::string> ShownMenuLines(Record* top);

// Widgets (ui_controls.cpp).
Fl_Widget* MakeControlWidget(Record* record, int x, int y, int w, int h);
Fl_Widget* MakeScrollBar(Record* record, bool vertical, int x, int y, int w, int h);
void RefreshControl(Record* record);
void ClickButton(Record* record);             // a full click, as the user makes it
void TrackbarStep(Record* record, int code);  // moves as the request asks, and notifies
// The enabled push button that Return presses in the top-level window `top`: the one that
// holds the focus, else the window's default push button (BS_DEFPUSHBUTTON); or none.
Record* ReturnButton(Record* top);
// The order of sorted lists: byte by byte, without regard to the case of ASCII letters.
bool LessIgnoringCase(std::string_view a, std::string_view b);

// Edges of the classic 3-D look (ui_controls.cpp), in window coordinates: a one-pixel frame
// with top and left in `topLeft`, bottom and right in `bottomRight`, and the two-pixel
// raised and sunken edges made of two such frames.
void Frame(int x, int y, int w, int h, uint32_t topLeft, uint32_t bottomRight);
void Raised(int x, int y, int w, int h);
void Sunken(int x, int y, int w, int h);

// Message boxes (ui_dialogs.cpp). Loads what a box needs (the fonts it draws in with the
// glyphs of its texts, the standard icons) and keeps address space in reserve for one, so
// that a box shows when memory has run out; InitUi and ResetUi call it.
void PrepareMessageBoxes();
// The toolkit's error handlers (Fl::error, Fl::fatal): the user is told why, on standard
// error and in a box where one can still be shown. A fatal error ends the program.
void ToolkitError(const char* format, ...);
[[noreturn]] void ToolkitFatal(const char* format, ...);

// Images (ui.cpp).
Fl_RGB_Image* ImageOf(Bitmap bitmap);
// The image as a disabled button shows it: in greys, its shape kept.
Fl_RGB_Image* GreyedImageOf(Bitmap bitmap);

// Pictures made by the layer (ui_icons.cpp); the caller owns them.
Fl_RGB_Image* RenderStandardIcon(StandardIcon kind);
Fl_RGB_Image* GreyedCopy(const Fl_RGB_Image* image);

// The area of a dialog, or of a pane inside one (Base is Fl_Window or Fl_Group): the dialog
// procedure paints it, and mouse events on it become messages.
template <class Base>
class DialogSurface : public Base {
 public:
  DialogSurface(int x, int y, int w, int h);
  void draw() override;

 protected:
  void DrawSurface();
  // Turns the mouse events into messages and says so; false for every other event.
  bool HandleMouse(Record* record, int event);
};

extern template class DialogSurface<Fl_Window>;
extern template class DialogSurface<Fl_Group>;

// The FLTK window of a top-level dialog: it paints into a buffer of its own (so that a
// capture reads what the screen shows) and turns events into messages.
class TopWindow : public DialogSurface<Fl_Window> {
 public:
  TopWindow(int x, int y, int w, int h);
  ~TopWindow() override;
  // Showing and hiding also keep the window manager's hints (ui_window_manager.cpp).
  void show() override;
  void hide() override;
  void flush() override;
  int handle(int event) override;
  // The toolkit's resize: WM_SIZE is an outermost dispatch.
  void resize(int x, int y, int w, int h) override;
  // The layer's resize (SetWindowPos): a WM_SIZE that fails throws on to the caller.
  void Place(int x, int y, int w, int h);
  // The buffered pixels of the client area as 0x00RRGGBB rows, top row first.
  bool ReadPixels(int x, int y, int w, int h, std::vector<uint32_t>& out);
  bool Painted() const { return buffer_ != 0; }

 private:
  void PaintBuffer();
  int HandleEvent(int event);
  bool Resized(int x, int y, int w, int h);  // whether the size changed
  void SendSize();

  unsigned long buffer_ = 0;  // the X pixmap (Fl_Offscreen) holding the painted window
  int bufferW_ = 0, bufferH_ = 0;
};

class PaneGroup : public DialogSurface<Fl_Group> {
 public:
  using DialogSurface::DialogSurface;
  int handle(int event) override;

 private:
  int HandleEvent(int event);
};

// A mouse message of the current event at a dialog's or pane's own area, in its client
// pixels, with the MK_ state of the buttons and keys held.
Message PointerMessage(const Record* record, uint32_t msg);
// Turns an FLTK mouse event on a dialog's own area into its message and sends it. The
// press of the left or right button makes the window the one that gets the drags and the
// release of the mouse (UiState::mouseCapture); the middle button sends nothing.
void MouseMessage(Record* record, int event);

// The window manager's hints (ui_window_manager.cpp). The top-most state of a top-level
// window, now when it is shown, else when it is shown next.
void SetAboveState(Record* top, bool above);
// The program moves the keyboard to the shown top-level window `top`, from `before` (the
// window of ours that was active, or none). Under a window manager it asks the window
// manager to activate it (_NET_ACTIVE_WINDOW); without one the keyboard would follow the
// pointer, so the window takes the X input focus itself.
void TakeFocusOnScreen(Record* top, Window before);
// Whether a window manager runs (one that names itself by _NET_SUPPORTING_WM_CHECK).
bool WindowManagerRuns();
// Ends the layer's watch on the X server's map events (ResetUi).
void StopWatchingMaps();

// X11 for the layer's files that speak to the server (ui_window_manager.cpp): the atom of
// a name, and a property of 32-bit items (windows, atoms) of an X window.
unsigned long Intern(const char* name);
std::vector<unsigned long> Property32(unsigned long xid, unsigned long property,
                                      unsigned long type);

// Key repeat for the keys X11 does not repeat (ui.cpp): a key going down, a key coming
// up, and the focus leaving a window, each as FLTK reports it.
void KeyWentDown(Record* top);
void KeyWentUp();
void StopKeyRepeat();

}  // namespace qvx::ui::detail
