// The start screen, shown at every start before the main window: the title picture with
// its animation (runners, sparkles, green dots, a jitter of the picture rows, streaks),
// a looping sound, the edition label, the version, the maker's link and the buttons
// "Start" and "About". "Start" goes on to the main window; the close box ends the program.
//
// The animation draws from one random generator: seeded from the clock when the screen
// is built, then reseeded with 3 at its initialisation, so everything drawn afterwards
// repeats from start to start.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/ui.h"

namespace qvx {

inline constexpr int kTitleWidth = 320;
inline constexpr int kTitleShownRows = 200;
inline constexpr int kTitleRows = 202;      // TitlePicture's rows (two beyond the shown ones)
inline constexpr int kSnapshotRows = 300;   // TitleSnapshot's rows
inline constexpr int kStartTimerId = 1465;  // on the start screen's own window, 100 ms
inline constexpr int kStartTimerMs = 100;

// Controls of the start screen.
inline constexpr int kStartButton = 2001, kAboutButton = 2205, kTitlePane = 2002,
                     kEditionLabel = 2003, kVersionLabel = 230, kStartLink = 530;

struct StartScreenState {
  int32_t StartResult = 0;  // 0 after "Start", 1 after the close box

  // Cell n = 320 y + x is pixel (x, y), rows bottom-up; rows 0..199 are shown.
  std::vector<uint32_t> TitlePicture;
  // The starting value of every TitlePicture cell, in a block of 320 x 300 cells.
  std::vector<uint32_t> TitleSnapshot;

  int32_t RightRunners[8] = {};  // 1..7 used
  int32_t LeftRunners[8] = {};
  struct Point {
    int32_t x = 0, y = 0;
  } Sparkles[12];
  int32_t GreenDotsOffset = 0;
  int32_t LinkPulse = 0;  // 0..255
  int32_t LinkPulseFalling = 0;
  int32_t LinkPulseTicks = 0;

  ui::Window StartDialog{};
  ui::Window TitlePane{};
  ui::Font LinkFont{};
  std::mt19937 Random;
};

extern StartScreenState StartScreen;

void ResetStartScreenState();

// Builds and runs the start screen; its outcome is StartScreen.StartResult.
void ShowStartDialog();
// The title picture (resource TITLE of type JPEG, 320 x 200) into a zeroed TitlePicture.
// A title that does not decode to 320 x 200 leaves the picture black.
void LoadTitleImage();
// The start screen's looping sound (OCEAN0 of type SOUND0), whatever Settings.SoundOff.
void PlayStartLoop();
intptr_t StartDialogProc(ui::Window window, const ui::Message& message);
// One timer tick: the link's colour pulse, the jitter of the picture rows, five streaks,
// and the picture marked for repainting.
void AnimateStartDialog(ui::Window dialog);

// The random integer a..b (both included) and the random fraction 0..1 of the animation.
int32_t StartRandomInt(int32_t a, int32_t b);
double StartRandomFraction();

}  // namespace qvx
