/*
 * Carries the program from set-up to shutdown. StitcherMain resets the shared state, brings up the
 * window layer, loads the settings, shows the start screen and then stays inside RunMainWindow
 * until the main window's dialog ends. AskExitQuestion guards the way to ExitProgram with flags in
 * Shell, so a second request cannot stack another question. The result of the screen check is also
 * kept in Shell, because it decides both the switch of the display and the switch back.
 */
#include "shell/startup.h"

#include <cfenv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "codecs/decoded_picture.h"
#include "engine/host.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "shell/main_window.h"
#include "shell/settings_file.h"
#include "shell/shell_host.h"
#include "shell/shell_state.h"
#include "shell/start_screen.h"
#include "shell/trace_log.h"
#include "shell/ui_services.h"
#include "shell/viewer.h"
#include "shell/viewer_window.h"

namespace qvx {
namespace {

ShellHost shell_host;

void LoadCursors() {
  ShellCursors& c = Shell.Cursors;
  c.HPoint = ui::LoadCursorResource("h_point");
  c.HPoint2 = ui::LoadCursorResource("h_point2");
  c.Edit = ui::LoadCursorResource("edit");
  c.Clear = ui::LoadCursorResource("clear");
  c.Edit1 = ui::LoadCursorResource("edit1");
  c.Edit2 = ui::LoadCursorResource("edit2");
  c.Edit3 = ui::LoadCursorResource("edit3");
  c.Autor = ui::LoadCursorResource("AUTOR");
}

// Strips the trailing slashes before adding one: "/a//" becomes "/a/", while "/" and an empty
// folder both give "/".
std::string WithOneTrailingSlash(std::string folder) {
  while (!folder.empty() && folder.back() == '/')
    folder.pop_back();
  return folder + "/";
}

}  // namespace

int32_t CheckScreenSize() {
  const platform::ScreenMode screen = platform::QueryScreen();
  Shell.StartScreenWidth = screen.width;
  Shell.StartScreenHeight = screen.height;
  Shell.StartScreenDepth = screen.depth;
  // Both sides must be large enough: 1280 x 720 gives -1 for its height alone.
  return screen.width < 1024 || screen.height < 768 ? -1 : 0;
}

void SetDisplayMode(int32_t restore) {
  if (restore == 0) {
    platform::SwitchDisplayMode(1024, 768);
  } else {
    platform::RestoreDisplayMode();
  }
}

void ExitProgram() {
  Shell.SetDialogState = 1;
  PlayResourceSoundSync("exit", "sound10");
  ui::KillTimer(Shell.MainWindows[kViewerWindow], kViewerTimerId);
  ui::EndDialog(Shell.MainWindows[kMainWindow], 0);
}

intptr_t AskExitQuestion(ExitRequest request) {
  const bool closeBox = request == ExitRequest::CloseBox;
  if (Shell.ExitQuestionOpen == 1) return closeBox ? -1 : 0;
  if (closeBox && Engine.BusyFlag == 1) return -1;
  // Set while the box is open, so a request arriving from inside MessageBox meets the early return
  // above. It must be cleared after either answer, or later exit requests would be swallowed.
  Shell.ExitQuestionOpen = 1;
  Shell.SetDialogState = 1;
  const bool yes = ui::MessageBox(Shell.MainWindows[kMainWindow], "Are you sure?", "Exit QVX",
                                  ui::MB_YESNO | ui::MB_ICONWARNING | ui::MB_TOPMOST) == ui::IDYES;
  const ui::Window work = Shell.MainWindows[kWorkViewWindow];
  if (work != ui::kNoWindow && (closeBox || yes)) {
    ui::InvalidateRect(work, nullptr, false);
    ui::UpdateWindow(work);
  }
  Shell.ExitQuestionOpen = 0;
  if (yes) {
    ExitProgram();
    return 0;
  }
  return closeBox ? 1 : 0;
}

int StitcherMain(const std::string& programFolder) {
  // 1. The program-wide state and the windows' layer.
  ResetShellState();
  ResetEngineState();
  ResetDecodedState();
  ResetViewerState();
  Shell.ProgramFolder = programFolder;
  if (!ui::InitUi()) {
    std::fprintf(stderr, "QVX: no display; start the stitcher on an X11 desktop.\n");
    return 1;
  }
  SetHost(&shell_host);
  platform::InstallDisplayRestoreOnSignals();

  // 2..5. The trace log, the numbers, the steps, the cursors.
  DeleteLogFile();
  std::fesetround(FE_TONEAREST);
  Engine.LensStep = 1;
  // Agrees with kControls, which draws the 1x5 label as the chosen step; the labels change colour
  // in ChooseStep, not when a panel is built.
  Engine.StepMultiplier = 5;
  LoadCursors();

  // 6..7. Settings and folders.
  const std::string currentFolder = platform::CurrentFolder();
  DefaultSettings = BuiltInSettings(currentFolder);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Shell.LogoFolder = WithOneTrailingSlash(currentFolder);
  ReadStartupSettingsFile();
  TakeFisheyeFolderFromSettings();
  ApplyStartupSettings();
  Engine.ClearLogicRadius = 150;

  // 8. The start screen; its close box ends the program here.
  ShowStartDialog();
  if (StartScreen.StartResult == 1) {
    // The display has not been switched yet, so this exit has no mode to restore.
    SetHost(nullptr);
    return 0;
  }

  // 9..12. The display, the start-up folder, the main window until the user exits.
  Shell.ScreenCheckResult = CheckScreenSize();
  // The exit path below tests this stored result instead of measuring again: after the switch the
  // screen may pass the check, and the old mode would then not come back.
  if (Shell.ScreenCheckResult == -1) SetDisplayMode(0);
  Shell.StartFolder = platform::CurrentFolder();
  RunMainWindow();

  // 13. The display as it was.
  if (Shell.ScreenCheckResult == -1) SetDisplayMode(-1);
  SetHost(nullptr);
  return 0;
}

}  // namespace qvx
