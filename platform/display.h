// display: the screen's size and depth, and the switch to 1024 x 768 and back (XRandR).
//
// SwitchDisplayMode remembers the mode in force and sets the output to the asked size
// (the colour depth is left as it is); RestoreDisplayMode puts the remembered mode back
// and forgets it, so calling it twice, or without a switch, does nothing. A display that
// cannot change its size (Xvfb, or one without such a mode) refuses the switch.
//
// The program must not leave the screen switched when it is stopped: besides calling
// RestoreDisplayMode at exit, the shell calls InstallDisplayRestoreOnSignals at start,
// once the windows' display connection is open. A SIGINT, SIGTERM or SIGHUP then restores
// the mode (on a thread of its own, see platform/termination.h) and ends the program by
// the same signal, quietly also when the X server ends by that signal too (the end of a
// session) and the connection goes before the restore: no "X I/O error".
#pragma once

namespace qvx::platform {

struct ScreenMode {
  int width = 0, height = 0, depth = 0;  // all 0 without a display
};

ScreenMode QueryScreen();
bool SwitchDisplayMode(int width, int height);
void RestoreDisplayMode();
bool DisplayModeSwitched();
void InstallDisplayRestoreOnSignals();

}  // namespace qvx::platform
