// automation: driving the program's real windows from a test.
//
// Tests run the windows under Xvfb and act on them as a user would: they find a window
// by its caption and a control by its id, read what it shows, click, pick, type, move
// trackbars and scroll bars, press keys (accelerators included), move the mouse, choose
// menu commands, and look at the pixels. Message boxes, file dialogs and folder pickers
// take scripted answers, so a test never waits on a dialog it cannot see; every one of
// them is recorded. The program's own code is the same with and without a test.
//
// A test that calls into a modal dialog (which runs its own message loop) queues what it
// wants done inside that loop with RunLater before the call:
//
//   RunLater([] { Click(FindControl(FindWindowByCaption("Options"), 610)); });
//   ShowOptionsDialog();  // returns once the queued click has ended the dialog
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace qvx::ui::automation {

// ---- Finding and reading --------------------------------------------------------------

// The top-level window with this caption (a shown one before a hidden one), or none.
Window FindWindowByCaption(std::string_view caption);
std::vector<Window> TopLevelWindows();
// The control with this id in the dialog or in any of its panes.
Window FindControl(Window dialog, int id);

std::string Text(Window window);
bool IsChecked(Window button);
int Selection(Window list);             // combo box or list box
std::string SelectedText(Window list);  // empty when nothing is selected
bool IsEnabled(Window window);
bool IsVisible(Window window);
uint32_t TextColour(Window window);
uint32_t BackgroundColour(Window window);  // kTransparent for a transparent control
std::string Tooltip(Window control);
int TrackbarPosition(Window trackbar);
bool IsPressed(Window button);
// The state of the menu item of that command in the window's menu bar (MF_* bits), or -1.
int MenuState(Window window, int command);
// The window's menu bar as it is drawn: one line per entry ("&File", its items indented
// by two blanks per level, their texts without the key shown at the right), and "-"
// for each separator line.
std::vector<std::string> ShownMenu(Window window);
// The title that the window system shows for a top-level window (its X window name),
// or empty when the window is not shown.
std::string ScreenTitle(Window window);

// ---- Acting as the user ---------------------------------------------------------------

// A full click on a button, check box, radio button or notifying label.
void Click(Window control);
// The two halves of a click, with the pressed look (ODS_SELECTED) in between.
void Press(Window button);
void Release(Window button);
void DoubleClick(Window label);
// Picks an item of a combo box (CBN_SELENDOK, then CBN_SELCHANGE) or a list box
// (LBN_SELCHANGE).
void Pick(Window list, int index);
// Replaces the text of an edit box as typing does (EN_CHANGE).
void TypeText(Window edit, std::string_view text);
// One trackbar request (TB_*): the thumb moves as the code asks (to `position` for the
// thumb codes) and the dialog is notified once.
void TrackbarRequest(Window trackbar, int code, int position = 0);
// A thumb dragged to `position` and released: TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK.
void DragTrackbar(Window trackbar, int position);
// A request from a window's own scroll bar (SB_HORZ or SB_VERT) or a scroll-bar control.
void ScrollRequest(Window window, int bar, int code, int position = 0);
// A key pressed and released in `target` (which gets the focus first), with FCONTROL,
// FALT and FSHIFT as modifiers; accelerators apply.
void PressKey(Window target, int virtualKey, uint8_t modifiers = 0);
// The two halves of a key press, for a key held down: a repeated KeyDown is the
// keyboard's auto-repeat.
void KeyDown(Window target, int virtualKey, uint8_t modifiers = 0);
void KeyUp(Window target, int virtualKey, uint8_t modifiers = 0);
// Chooses an enabled item of the window's menu bar; false when it is missing or grayed.
bool ChooseMenu(Window window, int command);
// Mouse input at client pixel (x, y) of a window or pane, through the toolkit's own
// event path. `keys` are MK_* flags held during the move.
void MouseMove(Window window, int x, int y, uint32_t keys = 0);
void MouseDown(Window window, int x, int y, bool right = false);
void MouseUp(Window window, int x, int y, bool right = false);
// The close box (WM_SYSCOMMAND SC_CLOSE).
void Close(Window window);
// Any message, straight to the window's procedure.
intptr_t Send(Window window, const Message& message);

// ---- Scripted dialogs -----------------------------------------------------------------

// The next message box returns `result` without showing.
void AnswerNextMessageBox(int result);
// The next file dialog / folder picker returns `path`, or is cancelled (nothing).
void AnswerNextFileDialog(std::optional<std::string> path);
void AnswerNextFolderPicker(std::optional<std::string> folder);
// Every message box asked for, as "caption|text|style", and every file dialog and folder
// picker ("title|start folder"), scripted or not.
const std::vector<std::string>& MessageBoxesShown();
const std::vector<FileDialogRequest>& FileDialogsShown();
const std::vector<std::string>& FolderPickersShown();

// ---- The X server and the window manager ----------------------------------------------

// What the window manager holds of the program's top-level windows and how it stacks
// them, read from the X server, and input made there as the user's hand makes it.

// Whether a window manager runs (one that names itself by _NET_SUPPORTING_WM_CHECK).
bool WindowManagerRunning();
// The program's shown top-level windows as they are stacked on the screen, the lowest
// first (the window manager's _NET_CLIENT_LIST_STACKING; without one, the X server's).
std::vector<Window> StackingOrder();
// The window that the X window's WM_TRANSIENT_FOR names, or none.
Window ScreenOwner(Window window);
// The window manager states of a shown window (_NET_WM_STATE) by name, such as
// "_NET_WM_STATE_ABOVE".
std::vector<std::string> ScreenStates(Window window);
// The rectangle on the screen of a shown top-level window with the frame that the window
// manager put around it (without one, the client area's), in screen pixels.
Rect ScreenFrame(Window window);
// The window that has the X server's input focus, or none when it is no window of ours.
Window ScreenFocus();
// Input made on the X server (XTest) as the user's hand makes it: the X server and the
// window manager see it first, then the program gets it through the toolkit's event path,
// from the window that the server gives it to. Pointer positions are client pixels of a
// shown window or pane (outside its client area too), taken once its window is on the
// screen. The program gets the input as its loop runs: wait with RunUntil for its effect.
// A click of the left button.
void ClickOnScreen(Window window, int x, int y);
// The left (or right) button pressed at, the pointer moved to, the button released at a
// point: with a button held, a move is a drag.
void MouseDownOnScreen(Window window, int x, int y, bool right = false);
void MouseMoveOnScreen(Window window, int x, int y);
void MouseUpOnScreen(Window window, int x, int y, bool right = false);
// A key pressed and released with FCONTROL, FALT and FSHIFT held; it goes where the X
// server sends keys (the focused window, or the one under the pointer).
void PressKeyOnScreen(int virtualKey, uint8_t modifiers = 0);
// Printable ASCII characters typed one by one, Shift held for those that need it.
void TypeOnScreen(std::string_view text);

// ---- Running --------------------------------------------------------------------------

// Queues `task` to run inside whichever message loop runs next (also a modal one).
void RunLater(std::function<void()> task);
// Pumps messages until `condition` holds (true) or `timeoutMs` has passed (false).
bool RunUntil(const std::function<bool()>& condition, int timeoutMs);
// Pumps messages for about `milliseconds`.
void RunFor(int milliseconds);

// ---- Pixels ---------------------------------------------------------------------------

// A window's client area as the screen shows it, top row first, 0x00RRGGBB.
struct Capture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Writes the capture as a PNG file (for looking at a test's windows). False on failure.
  bool SavePng(const std::string& path) const;
};
// Paints what is pending (a window just shown: once the display has exposed it), then
// reads the window's pixels. No timer or queued task runs meanwhile, so the pixels are
// those of the state the caller left. Empty for a hidden window.
Capture CaptureWindow(Window window);
// What the screen shows over the frames of the given top-level windows (a window
// manager's frames included, and whatever else lies over them), read from the X server
// once the windows are painted: the smallest rectangle holding every shown one of them.
Capture CaptureScreen(const std::vector<Window>& windows);
// Opens a drop-down list as a click on it does, reads its opened list from the screen and
// closes it again without a choice. Empty when `combo` is no shown drop-down list.
Capture CaptureDroppedList(Window combo);

}  // namespace qvx::ui::automation
