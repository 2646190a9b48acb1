// The shell's program-wide state: the window and panel tables, the menus, the cursors,
// the folders, the command guards and the display mode found at start-up.
//
// One instance, `Shell`, lives for the whole run; `ResetShellState` brings it back to the
// state before start-up, together with what the "Load fisheye set" dialog remembers
// between openings (set_dialog.h: the list position, the naming mode), so every test
// starts clean. Tables are indexed 1..4 as the
// program counts its main windows: 1 the main window, 2 the work view "Main rect window",
// 3 the "[360] panoramic viewer"; entries 0 and 4 stay empty.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui.h"

namespace qvx {

inline constexpr int kMainWindow = 1;
inline constexpr int kWorkViewWindow = 2;
inline constexpr int kViewerWindow = 3;

// The private message that asks a tools panel to show itself and hide the panel in wParam.
inline constexpr uint32_t MsgActivateToolsPanel = ui::WM_USER + 1;

// The eight cursors loaded at start-up and kept for the program's life.
struct ShellCursors {
  ui::Cursor HPoint{};   // the hand: tools panels, about box links
  ui::Cursor HPoint2{};  // the hand with a gear: tools panel buttons of longer runs
  ui::Cursor Edit{};     // the work view's Clear Logic pens 0..3 and eraser
  ui::Cursor Clear{};
  ui::Cursor Edit1{};
  ui::Cursor Edit2{};
  ui::Cursor Edit3{};
  ui::Cursor Autor{};  // the start screen's buttons and link
};

// The menu bar of the main window and the popups that the menu routines address.
struct ShellMenus {
  ui::Menu MenuBar{};
  ui::Menu File{}, Modes{}, Tools{}, Options{}, Help{};
  ui::Menu FisheyeMode{}, ViewerSize{}, CompileOptions{};
};

struct ShellState {
  ui::Window MainWindows[5] = {};
  ui::WindowProc SavedWindowProcs[5] = {};
  ui::Window ToolsPanels[5] = {};
  int32_t WindowCount = 1;       // main windows created so far, 1..3
  int32_t ActiveToolsPanel = 0;  // 1..3: the main window whose panel shows; 0 none yet
  int32_t ViewWindowsCreated = 0;
  ShellMenus Menus;
  ShellCursors Cursors;

  // The executable's folder: the settings file "QVX.INI" ("QVX2.INI") and the trace log
  // "QVX.LOG" live there.
  std::string ProgramFolder;
  // The current folder at start-up: manuals, the logo converter and three of the four
  // settings-file writers use it.
  std::string StartFolder;
  // The current folder at start-up with exactly one trailing '/': the logo dialog's start.
  std::string LogoFolder;
  // The folder that the "Load fisheye set" dialog lists.
  std::string FisheyeFolder;

  // Re-entry guards of the commands that run loops of their own: 1 while they run.
  int32_t OpenSetRunning = 0;
  int32_t InfoBoxShown = 0;
  int32_t LogoDialogRunning = 0;
  int32_t OptionsDialogRunning = 0;
  int32_t ExitQuestionOpen = 0;

  // The state read from "&Enable line of the seam center" before its last click: 0 while
  // the work view draws the seam-centre lines, 8 once their tick was removed.
  int32_t SeamLinesHidden = 0;

  // The "Load fisheye set" dialog: 1 ends its wait loop as cancelled; its window while open.
  int32_t SetDialogState = 0;
  ui::Window SetDialogHandle{};

  // The screen as found at start-up, and -1 when the display was switched to 1024 x 768.
  int32_t StartScreenWidth = 0;
  int32_t StartScreenHeight = 0;
  int32_t StartScreenDepth = 0;
  int32_t ScreenCheckResult = 0;
};

extern ShellState Shell;

// Back to the state before start-up (window handles forgotten, not destroyed), the set
// dialog's remembered state included.
void ResetShellState();

}  // namespace qvx
