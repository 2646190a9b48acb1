// ui: windows, dialogs and controls in the vocabulary of the program's dialog callbacks.
//
// The program's windows are dialogs built from templates in dialog units, each with a
// callback that receives messages and returns a result; child controls notify their
// dialog with commands; windows can be subclassed; timers, menus, accelerators, cursors,
// tooltips, message boxes and file and folder pickers complete the set. This header
// gives exactly that vocabulary, with the classic names and numbers, on FLTK:
//
//   Window dlg = CreateDialog({"Options", 90, 1, 400, 350, WS_CAPTION | WS_SYSMENU}, owner);
//   SetColours(dlg, RGB(255, 0, 0), RGB(180, 180, 160));
//   Window ok = CreateControl(dlg, {ControlClass::Button, 610, "Ok", 190, 328, 48, 15,
//                                   BS_OWNERDRAW, WS_EX_STATICEDGE});
//   intptr_t r = RunModal(dlg, OptionsDialogProc);
//
//   intptr_t OptionsDialogProc(Window w, const Message& m) {
//     if (m.msg == WM_COMMAND && m.code == BN_CLICKED && m.id == 610) EndDialog(w, 1);
//     if (m.msg == WM_DRAWITEM) { m.canvas->FillRect(...); ... }
//     return 0;  // 0: the default handling follows; nonzero: handled
//   }
//
// Rules stated once here:
// - Handles (Window, Menu, Bitmap, Cursor, Font) are small numbers, 0 for none; a
//   destroyed window's handle is never reused, and calls on it do nothing.
// - Dialog units convert with fixed factors: x 1.5 px, y 1.625 px (each edge of a
//   rectangle converted on its own, halves rounded away from zero). The default font,
//   DejaVu Sans Condensed at 11 px, matches the layouts' text widths.
// - Sizes in pixels are client sizes. A top-level window is placed by its window
//   rectangle, as the classic system places it: a captioned window's client area lies a
//   20-pixel caption band below the position given, where a window manager draws the
//   caption (GetWindowRect reports that rectangle). Positions of controls and panes are
//   client-area positions in their parent.
// - Colours are 0x00RRGGBB (RGB(r, g, b) builds them). kDefaultColour means the
//   platform's colour; kTransparent as a background means nothing is painted behind
//   the text. A control without colours of its own takes its dialog's text colour and
//   background (labels, check boxes, radio buttons, group boxes, trackbars) or the
//   platform's (buttons: black on grey; edit boxes and lists: black on white).
// - Everything runs on the one thread that called InitUi. Messages are delivered
//   synchronously by SendMessage and by the controls; PostMessage queues them for the
//   message loop. Painting happens only inside WM_PAINT and WM_DRAWITEM, on the canvas
//   the message carries; to change what a window shows, invalidate it.
// - A top-level window with an owner (a dialog, a message box, a tools panel) stays above
//   its owner and comes up with it: the window manager keeps it so (WM_TRANSIENT_FOR).
//   A window shown without activation (SW_SHOWNOACTIVATE) does not take the focus; one
//   activated by ShowWindow or SetFocus takes the keyboard of the screen (the window
//   manager is asked to activate it; without one it takes the X input focus).
// - A window that takes a press of the left or right button gets the drags and the
//   release of that button, wherever the pointer goes meanwhile.
// - A key held down repeats its WM_KEYDOWN at the keyboard's delay and rate, Shift and
//   Ctrl too (X11 repeats no modifier key of its own).
// - A nonzero callback result means "handled": the default handling is skipped. The
//   defaults: WM_SYSCOMMAND SC_CLOSE ends a modal dialog with IDCANCEL and destroys a
//   modeless one; SC_MINIMIZE and SC_RESTORE hide and show; WM_SETCURSOR goes on to
//   the parent window and ends with the arrow (the I-beam over edit boxes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvx::ui {

class Canvas;

enum class Window : uint32_t {};
enum class Menu : uint32_t {};
enum class Bitmap : uint32_t {};
enum class Cursor : uint32_t {};
enum class Font : uint32_t {};
inline constexpr Window kNoWindow{};

constexpr uint32_t RGB(int r, int g, int b) {
  return (static_cast<uint32_t>(r & 255) << 16) | (static_cast<uint32_t>(g & 255) << 8) |
         static_cast<uint32_t>(b & 255);
}
inline constexpr uint32_t kDefaultColour = 0xFE000000u;
inline constexpr uint32_t kTransparent = 0xFF000000u;

struct Point {
  int x = 0, y = 0;
};
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// ---- Messages -------------------------------------------------------------------------

inline constexpr uint32_t WM_DESTROY = 0x0002, WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006,
                          WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_PAINT = 0x000F,
                          WM_SHOWWINDOW = 0x0018, WM_SETCURSOR = 0x0020, WM_DRAWITEM = 0x002B,
                          WM_SETICON = 0x0080, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101,
                          WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112,
                          WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
                          WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
                          WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
                          WM_USER = 0x0400;

// Notification codes of WM_COMMAND.
inline constexpr int BN_CLICKED = 0, BN_DOUBLECLICKED = 5, STN_CLICKED = 0, STN_DBLCLK = 1,
                     CBN_SELCHANGE = 1, CBN_SELENDOK = 9, LBN_SELCHANGE = 1, LBN_DBLCLK = 2,
                     EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300,
                     EN_UPDATE = 0x400;
// Menu commands have code 0, accelerator commands code 1.
inline constexpr int kMenuCommand = 0, kAcceleratorCommand = 1;
// Request codes of WM_HSCROLL / WM_VSCROLL from trackbars and scroll bars.
inline constexpr int TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3,
                     TB_THUMBPOSITION = 4, TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7,
                     TB_ENDTRACK = 8;
inline constexpr int SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3,
                     SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7,
                     SB_ENDSCROLL = 8;
inline constexpr int SC_MINIMIZE = 0xF020, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;
inline constexpr int WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
inline constexpr int SIZE_RESTORED = 0, SIZE_MINIMIZED = 1;
inline constexpr uint32_t MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08,
                          MK_MBUTTON = 0x10;
inline constexpr uint32_t ODS_SELECTED = 0x01, ODS_DISABLED = 0x04, ODS_FOCUS = 0x10;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

// Virtual-key codes (letters and digits are their upper-case ASCII codes).
inline constexpr int VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
                     VK_CONTROL = 0x11, VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
                     VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
                     VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E, VK_F1 = 0x70;

struct DrawItemInfo {
  int controlId = 0;
  Window control{};
  uint32_t itemState = 0;  // ODS_*
  Rect rect;               // the control's client rectangle
};

// One message. `msg` is the WM_* code; the other fields carry what that message carries:
// - WM_COMMAND: id (control, menu or accelerator id), code (notification, or
//   kMenuCommand / kAcceleratorCommand), source (the control; none for menus).
// - WM_HSCROLL / WM_VSCROLL: code (TB_* or SB_*), pos (thumb position for THUMBTRACK and
//   THUMBPOSITION, else 0), id and source (the trackbar or scroll-bar control; none for
//   the window's own scroll bars).
// - WM_SYSCOMMAND: code (SC_*). WM_TIMER: code and id (the timer id).
// - WM_ACTIVATE: code (WA_*), source (the window losing or gaining activation).
// - WM_SETFOCUS / WM_KILLFOCUS: source (the window losing or gaining the focus).
// - Mouse messages: x, y (client pixels), keys (MK_*). WM_KEYDOWN / WM_KEYUP: code (VK_*).
// - WM_SETCURSOR: source (the window under the mouse), x, y (screen pixels).
// - WM_SIZE: code (SIZE_*), x, y (new client width and height).
// - WM_PAINT: canvas (the window's client area). WM_DRAWITEM: canvas (the control's
//   client area), item, id (the control id).
// - WM_USER + n and any other message: wParam, lParam as the sender gave them.
struct Message {
  uint32_t msg = 0;
  int id = 0;
  int code = 0;
  int pos = 0;
  Window source{};
  int x = 0, y = 0;
  uint32_t keys = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  Canvas* canvas = nullptr;
  const DrawItemInfo* item = nullptr;
};
inline Message UserMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  Message m;
  m.msg = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  return m;
}
inline Message SysCommand(int sc) {
  Message m;
  m.msg = WM_SYSCOMMAND;
  m.code = sc;
  return m;
}

// A dialog callback or a window procedure. Both have this form; a window procedure is
// what SetWindowProc replaces (the built-in one calls the dialog callback and then does
// the default handling).
using DialogProc = intptr_t (*)(Window window, const Message& message);
using WindowProc = DialogProc;

// ---- Styles ---------------------------------------------------------------------------

inline constexpr uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                          WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000,
                          WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000,
                          WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
                          WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000,
                          WS_TABSTOP = 0x00010000, WS_MINIMIZEBOX = 0x00020000,
                          WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_TOPMOST = 0x00000008,
                          WS_EX_CLIENTEDGE = 0x00000200, WS_EX_STATICEDGE = 0x00020000;
inline constexpr uint32_t BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2,
                          BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4, BS_GROUPBOX = 0x7,
                          BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF,
                          BS_LEFTTEXT = 0x20, BS_BITMAP = 0x80, BS_LEFT = 0x100, BS_RIGHT = 0x200,
                          BS_CENTER = 0x300, BS_VCENTER = 0xC00, BS_PUSHLIKE = 0x1000,
                          BS_NOTIFY = 0x4000, BS_FLAT = 0x8000;
inline constexpr uint32_t SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3,
                          SS_SIMPLE = 0xB, SS_BITMAP = 0xE, SS_ETCHEDHORZ = 0x10,
                          SS_ETCHEDFRAME = 0x12, SS_TYPEMASK = 0x1F, SS_NOTIFY = 0x100,
                          SS_SUNKEN = 0x1000;
inline constexpr uint32_t ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_AUTOHSCROLL = 0x80,
                          ES_READONLY = 0x800;
inline constexpr uint32_t CBS_DROPDOWNLIST = 0x3, CBS_SORT = 0x100;
// A list box shows whole rows: its height shrinks to a whole number of rows unless it has
// LBS_NOINTEGRALHEIGHT.
inline constexpr uint32_t LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_NOINTEGRALHEIGHT = 0x100,
                          LBS_DISABLENOSCROLL = 0x1000;
inline constexpr uint32_t TBS_HORZ = 0x0, TBS_VERT = 0x2, TBS_ENABLESELRANGE = 0x20,
                          TBS_TRANSPARENTBKGND = 0x1000;
inline constexpr uint32_t SBS_HORZ = 0x0, SBS_VERT = 0x1;

// ---- Templates and windows ------------------------------------------------------------

// A dialog's template. In dialog units: x, y place the window rectangle from the owner's
// client area (the screen when there is no owner); width and height are the client area's.
struct DialogTemplate {
  std::string caption;
  int x = 0, y = 0, width = 0, height = 0;
  uint32_t style = WS_CAPTION | WS_SYSMENU;
  uint32_t exStyle = 0;
  bool centred = false;  // placed in the middle of the screen; x and y are not used
};

enum class ControlClass { Button, Static, Edit, ComboBox, ListBox, Trackbar, ScrollBar };

struct ControlTemplate {
  ControlClass cls = ControlClass::Static;
  int id = 0;
  std::string text;                         // caption; the resource name for SS_BITMAP and SS_ICON
  int x = 0, y = 0, width = 0, height = 0;  // dialog units in the parent's client area;
  uint32_t style = 0;                       // a combo box's height is its dropped height
  uint32_t exStyle = 0;
};

// Opens the display and sets up FLTK. False (with a message on stderr) when there is no
// display. Safe to call again.
bool InitUi();
// Destroys every window and forgets every timer, menu, posted message and scripted
// answer: the state after InitUi.
void ResetUi();

int DialogUnitsToPixelsX(int du);
int DialogUnitsToPixelsY(int du);

// A top-level dialog, hidden and without a callback until ShowModeless or RunModal.
Window CreateDialog(const DialogTemplate& dialog, Window owner);
// A child dialog (a pane) inside `parent`; style WS_BORDER draws a thin frame.
Window CreateChildDialog(Window parent, int x, int y, int width, int height, uint32_t style);
// A control in a dialog or pane, visible unless hidden later.
Window CreateControl(Window parent, const ControlTemplate& control);

// Gives the dialog its callback, sends WM_INITDIALOG and shows it (unless `visible` is
// false) without waiting.
void ShowModeless(Window dialog, DialogProc proc, bool visible = true);
// Gives the dialog its callback, disables its owner, sends WM_INITDIALOG, shows it and
// runs the message loop until EndDialog; then destroys it and returns EndDialog's result.
intptr_t RunModal(Window dialog, DialogProc proc);
// Ends a modal dialog with `result` (its RunModal returns); destroys a modeless one.
void EndDialog(Window dialog, intptr_t result);
void DestroyWindow(Window window);
bool IsWindow(Window window);

Window GetDlgItem(Window dialog, int id);
int GetDlgCtrlID(Window control);

// Replaces the window procedure and returns the old one, to be called through
// CallWindowProc.
WindowProc SetWindowProc(Window window, WindowProc proc);
intptr_t CallWindowProc(WindowProc proc, Window window, const Message& message);
// The built-in procedure of the window's kind (a dialog's calls its callback and then does
// the default handling): what a replaced procedure falls back on for a window it does not
// know.
intptr_t DefWindowProc(Window window, const Message& message);
intptr_t SendMessage(Window window, const Message& message);
void PostMessage(Window window, const Message& message);

void SetWindowText(Window window, std::string_view text);
std::string GetWindowText(Window window);
// Text colour and background of a dialog, pane or control (see the colour rules above).
void SetColours(Window window, uint32_t text, uint32_t background);
void SetTextColour(Window window, uint32_t text);
void SetBackgroundColour(Window window, uint32_t background);
uint32_t GetTextColour(Window window);        // the colour in use, defaults resolved
uint32_t GetBackgroundColour(Window window);  // kTransparent for a transparent control
Font CreateFont(std::string_view face, int pointSize, bool bold, bool italic);
void SetFont(Window window, Font font);

inline constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5,
                     SW_MINIMIZE = 6, SW_RESTORE = 9;
void ShowWindow(Window window, int command);
bool IsWindowVisible(Window window);  // shown, with every parent shown
bool IsIconic(Window window);
void EnableWindow(Window window, bool enable);
bool IsWindowEnabled(Window window);
// Keyboard focus to a window or control; a top-level window is activated first.
void SetFocus(Window window);
Window GetFocus();
Window GetActiveWindow();

Rect GetClientRect(Window window);  // left and top are 0
Rect GetWindowRect(Window window);  // screen pixels, caption band included
Point ClientToScreen(Window window, Point p);
inline constexpr uint32_t SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4,
                          SWP_NOACTIVATE = 0x10, SWP_FRAMECHANGED = 0x20, SWP_SHOWWINDOW = 0x40,
                          SWP_HIDEWINDOW = 0x80;
// Position (of the window rectangle on the screen for top-level windows, in the parent's
// client area for children) and client size.
void SetWindowPos(Window window, int x, int y, int width, int height, uint32_t flags);
// The same with a place in the z order. Of the classic places the layer keeps the
// top-most state of a top-level window: HWND_TOPMOST makes it stay above the windows
// that are not top-most, HWND_NOTOPMOST ends that (WS_EX_TOPMOST in a template starts a
// window top-most). Everything else of the z order is the window manager's.
inline constexpr Window HWND_TOPMOST{0xFFFFFFFFu}, HWND_NOTOPMOST{0xFFFFFFFEu};
void SetWindowPos(Window window, Window insertAfter, int x, int y, int width, int height,
                  uint32_t flags);
// The mouse position in screen pixels, as the last mouse event left it.
Point GetCursorPos();

// Marks (a part of) the client area for repainting; `erase` repaints the background
// before WM_PAINT. UpdateWindow paints what is marked, now.
void InvalidateRect(Window window, const Rect* rect, bool erase);
void UpdateWindow(Window window);

// ---- Timers and the message loop ------------------------------------------------------

// Sends WM_TIMER with the id to the window every `milliseconds` until killed (a second
// SetTimer with the same id restarts it).
void SetTimer(Window window, int id, int milliseconds);
void KillTimer(Window window, int id);

// One pass of the message pump: takes and dispatches what is waiting (input, timers,
// posted messages, repaints). False when nothing was waiting.
bool PumpMessage();
// One pass of a wait loop: PumpMessage, or a wait of about 1 ms when nothing is waiting.
void PumpOrSleep();

// ---- Images, cursors, tooltips --------------------------------------------------------

// PNG resources of type BITMAP, ICON or CURSOR (platform/resources.h). 0 when missing.
Bitmap LoadBitmapResource(std::string_view name);
Bitmap LoadIconResource(std::string_view name);
// The icons of the message-box styles (MB_ICONERROR, MB_ICONQUESTION, MB_ICONWARNING,
// MB_ICONINFORMATION), 32 x 32, drawn by the layer once, at its start.
enum class StandardIcon { Error, Question, Warning, Information };
Bitmap LoadStandardIcon(StandardIcon icon);
Point BitmapSize(Bitmap bitmap);
// BS_BITMAP buttons; a disabled one shows its image greyed.
void SetButtonImage(Window button, Bitmap bitmap);
void SetStaticImage(Window label, Bitmap bitmap);  // SS_BITMAP and SS_ICON labels
// Sends WM_SETICON to the window and gives it the icon.
void SetIcon(Window window, Bitmap icon);

enum class StandardCursor { Arrow, Wait, SizeAll, Hand, IBeam, Cross };
Cursor LoadStandardCursor(StandardCursor cursor);
// A CURSOR resource; its hot spot is the manifest attribute hotspot=x,y (default 0,0).
Cursor LoadCursorResource(std::string_view name);
void SetCursor(Cursor cursor);
Cursor GetCursor();

void AddTooltip(Window control, std::string_view text);
std::string GetTooltip(Window control);

// ---- Menus and accelerators -----------------------------------------------------------

inline constexpr uint32_t MF_STRING = 0x0, MF_ENABLED = 0x0, MF_UNCHECKED = 0x0, MF_BYCOMMAND = 0x0,
                          MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8, MF_POPUP = 0x10,
                          MF_BYPOSITION = 0x400, MF_SEPARATOR = 0x800;
Menu CreateMenu();
// Items: a string with its command id, a separator, or a popup (submenu). A TAB in the
// text separates the key shown at the right ("&Open Fisheyes\tCtrl+O").
void AppendMenu(Menu menu, uint32_t flags, int id, std::string_view text);
void AppendPopup(Menu menu, Menu popup, std::string_view text, uint32_t flags = 0);
// Attaches a menu bar: the window keeps its size and its client area shrinks.
void SetMenu(Window window, Menu menu);
Menu GetMenu(Window window);
Menu GetSubMenu(Menu menu, int position);
int GetMenuItemCount(Menu menu);
// Item by command id (MF_BYCOMMAND, searched through the submenus) or by position
// (MF_BYPOSITION). Return the previous state, or -1 when there is no such item.
int CheckMenuItem(Menu menu, int item, uint32_t flags);
int EnableMenuItem(Menu menu, int item, uint32_t flags);
// MF_CHECKED, MF_GRAYED and MF_DISABLED of the item (MF_POPUP for a submenu), or -1.
int GetMenuState(Menu menu, int item, uint32_t flags);
// The item's text as it was appended (with its '&' and TAB), or empty when there is none.
std::string GetMenuString(Menu menu, int item, uint32_t flags);

inline constexpr uint8_t FVIRTKEY = 0x1, FSHIFT = 0x4, FCONTROL = 0x8, FALT = 0x10;
struct Accel {
  uint8_t fVirt = 0;
  uint16_t key = 0;  // virtual-key code; 0 ends nothing, the entry is ignored
  uint16_t cmd = 0;
};
// The window's accelerator table. A matching key pressed in any of the program's
// windows sends WM_COMMAND (code kAcceleratorCommand) to this window, before the focused
// control sees the key, unless the window is disabled, its menu item of that command is
// grayed, or a modal dialog other than this window runs its loop (the key is the
// dialog's).
void SetAccelerators(Window window, const std::vector<Accel>& table);

// ---- Control contents -----------------------------------------------------------------

inline constexpr int BST_UNCHECKED = 0, BST_CHECKED = 1;
void SetCheck(Window button, int state);  // an auto radio button does not clear others
int GetCheck(Window button);

// Combo boxes and list boxes; indices from 0, -1 for no selection. Setting the
// selection from the program sends no notification.
int AddString(Window list, std::string_view text);  // sorted lists insert in order
// Adds every text at once, in the order and with the selection that one AddString per
// text gives, and shows the list once: the way to fill a long list.
void AddStrings(Window list, std::vector<std::string> texts);
void ResetContent(Window list);
void SetCurSel(Window list, int index);
int GetCurSel(Window list);
std::string GetItemText(Window list, int index);
int GetCount(Window list);

void TrackbarSetRange(Window trackbar, int minimum, int maximum, bool redraw);
void TrackbarSetPageSize(Window trackbar, int size);
void TrackbarSetPos(Window trackbar, int position, bool redraw);
int TrackbarGetPos(Window trackbar);

// The window's own scroll bars (SB_HORZ, SB_VERT; WS_HSCROLL / WS_VSCROLL) or a scroll
// bar control (SB_CTL). A bar whose maximum is not above its minimum is disabled.
inline constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2;
void SetScrollRange(Window window, int bar, int minimum, int maximum, bool redraw);
void SetScrollPos(Window window, int bar, int position, bool redraw);
int GetScrollPos(Window window, int bar);

// ---- Message boxes and pickers --------------------------------------------------------

inline constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
                          MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                          MB_ICONINFORMATION = 0x40, MB_TOPMOST = 0x40000;
// The id of a message box's icon (an SS_ICON label), for finding it.
inline constexpr int kMessageBoxIconId = 20;
// The controls of the file and folder dialogs: the folder shown, the list of its entries,
// the name field and the filters; the buttons are IDOK and IDCANCEL.
inline constexpr int kFileDialogFolder = 1120, kFileDialogList = 1121, kFileDialogName = 1122,
                     kFileDialogType = 1123;
// A modal box with the text, caption, icon and buttons of `style`; returns IDOK,
// IDCANCEL, IDYES or IDNO. Closing it answers IDCANCEL (IDNO for MB_YESNO, IDOK for
// MB_OK). The buttons "&Yes" and "&No" answer to Alt+Y and Alt+N; Return answers with
// the button that holds the focus, at first the first one.
int MessageBox(Window owner, std::string_view text, std::string_view caption, uint32_t style);
// A command that runs out of memory (std::bad_alloc) is stopped whole, with every
// callback that sent it, where the toolkit handed it to the program, and the program goes
// on; once it has ended, the user is told in this box, over its top-level window.
// Failures while the box is waiting or shown add none; a paint that keeps failing is told
// of once until one of its paints finishes.
inline constexpr const char* kOutOfMemoryCaption = "Not enough memory";
inline constexpr const char* kOutOfMemoryText =
    "There is not enough memory to finish this command, so it was stopped.\n"
    "Close other programs or work on smaller pictures, then try again.";

struct FileFilter {
  std::string description;  // "Orbivista Files JPG files (*.jpg)"
  std::string pattern;      // "*.jpg", matched without regard to case
};
struct FileDialogRequest {
  Window owner{};
  bool save = false;
  std::string title;
  std::string initialFolder;  // the current folder when empty
  std::string initialName;
  std::vector<FileFilter> filters;
  std::string defaultExtension;  // added ("." + it) to a saved name without extension
  bool mustExist = false;        // an open dialog accepts only existing files
};
// The chosen path, or nothing when cancelled. The dialog lists the folder's subfolders
// and its files that match the chosen filter. A typed name is taken as typed: an absolute
// path as it stands, any other relative to the folder shown; a name holding '*' or '?'
// lists what it matches and the dialog stays open, a folder's name opens that folder.
std::optional<std::string> RunFileDialog(const FileDialogRequest& request);
// A folder picker starting at (and preselecting) `startFolder`, its trailing '/' not
// counted; the chosen folder without a trailing '/', or nothing when cancelled. The
// stitcher's dialogs and the converter's keep the choice with one trailing '/'
// (platform::WithOneTrailingSlash).
std::optional<std::string> BrowseForFolder(Window owner, std::string_view title,
                                           std::string_view startFolder);

}  // namespace qvx::ui
