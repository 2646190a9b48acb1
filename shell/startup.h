// The stitcher's start-up and end: StitcherMain, the display-mode switch, the exit
// question and ExitProgram.
//
// StitcherMain prepares the program-wide state, reads the settings, shows the start
// screen, makes sure the screen is at least 1024 x 768, runs the main window until the
// user exits, and gives the display back its old mode. The display is also given back
// when the program is ended by SIGINT, SIGTERM or SIGHUP.
#pragma once

#include <cstdint>
#include <string>

namespace qvx {

// The program's main routine. `programFolder` is the folder of the running program
// (where its settings file and trace log live). Returns 0; 1 when there is no display.
int StitcherMain(const std::string& programFolder);

// Reads the screen's size and depth into Shell.StartScreen*; -1 when it is smaller than
// 1024 x 768 in either direction, else 0.
int32_t CheckScreenSize();
// 0 switches the display to 1024 x 768 (the colour depth stays); any other value
// switches it back to the mode found at start-up.
void SetDisplayMode(int32_t restore);

// The two ways the exit question is asked: the main window's close box and "&Exit".
enum class ExitRequest { CloseBox, ExitCommand };
// Asks "Are you sure?" unless the request must be swallowed (busy, or the question is
// already open). Returns the main window callback's answer: -1 swallowed, 0 after "Yes"
// (the program ends) or for the command, 1 when the close box was answered "No".
intptr_t AskExitQuestion(ExitRequest request);
// Ends the main window's modal loop: a waiting set dialog ends as cancelled, the exit
// sound plays to its end, the viewer timer stops.
void ExitProgram();

}  // namespace qvx
