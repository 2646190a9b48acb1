/*
 * Shows the animated start dialog and records how it was left. ShowStartDialog loads the title
 * picture, keeps a snapshot of it, builds the controls, starts the timer and runs the dialog
 * modally with StartDialogProc. Each timer tick alters the picture's cells in memory and
 * invalidates the title area; the paint that follows copies the cells to the pane and draws the
 * moving dots over them. All routines share the global StartScreen, including its one random
 * generator, so the order of the random calls decides what is drawn.
 */
#include "shell/start_screen.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "base/rounding.h"
#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "platform/canvas.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/sound.h"
#include "shell/about_box.h"
#include "shell/product_texts.h"
#include "shell/shell_state.h"
#include "shell/ui_services.h"

namespace qvx {

using namespace ui;

StartScreenState StartScreen;

void ResetStartScreenState() {
  StartScreen = StartScreenState();
}

namespace {

// Callers may pass values out of range: a runner at x = 140 asks for green 255 - 280 = -25 and
// gets 0.
uint32_t ClampedRgb(int r, int g, int b) {
  return RGB(ClampInt(r, 0, 255), ClampInt(g, 0, 255), ClampInt(b, 0, 255));
}

// Assigning new vectors gives up the storage, where clear() would keep the capacity. Painting,
// jitter and streaks test for missing cells first, so a late message skips the picture.
void ReleaseTitlePictures() {
  StartScreen.TitlePicture = std::vector<uint32_t>();
  StartScreen.TitleSnapshot = std::vector<uint32_t>();
}

// The timer stops before the pictures go. The result, 0 for Start and 1 for closing, is stored
// before the dialog ends so that it can be read once the modal run is over.
void EndStartDialog(Window dialog, int32_t result) {
  StartScreen.StartResult = result;
  KillTimer(dialog, kStartTimerId);
  ReleaseTitlePictures();
  EndDialog(dialog, result);
}

void Initialise(Window dialog) {
  StartScreenState& s = StartScreen;
  for (int i = 1; i <= 7; ++i) {
    // Each runner gets its own stretch of 15 columns: the first starts at 16..30, the seventh at
    // 106..120, all within the 0..140 track. Entry 0 is not used.
    s.RightRunners[i] = 15 * i + StartRandomInt(1, 15);
    s.LeftRunners[i] = 15 * i + StartRandomInt(1, 15);
  }
  // The fixed seed puts the sparkles in the same places at each start; the runners above still
  // depend on the clock seed from ShowStartDialog. Later random draws go on from this seed.
  s.Random.seed(3);
  for (auto& sparkle : s.Sparkles) {
    sparkle.x = StartRandomInt(5, 300);
    sparkle.y = StartRandomInt(5, 30);
  }
  s.GreenDotsOffset = -180;
  InvalidateRect(dialog, nullptr, false);
  UpdateWindow(dialog);
}

// The picture and the dots, drawn into the title pane; every paint moves the dots on.
void PaintTitle(Canvas& dialogCanvas) {
  StartScreenState& s = StartScreen;
  Canvas pane = dialogCanvas.ForChild(s.TitlePane);
  if (s.TitlePicture.size() >= static_cast<size_t>(kTitleWidth) * kTitleShownRows)
    pane.Blit(0, 0, {s.TitlePicture.data(), kTitleWidth, kTitleShownRows, kTitleWidth, true});
  for (int i = 1; i <= 7; ++i) {
    if (++s.RightRunners[i] > 140) s.RightRunners[i] = 0;
    const int x = s.RightRunners[i];
    pane.SetPixel(x, 106, ClampedRgb(255 - x, 255 - 2 * x, 0));
    // These runners step left and wrap from 0 to 140, brightening from 115 to 255 on the way.
    if (--s.LeftRunners[i] < 0) s.LeftRunners[i] = 140;
    const int l = s.LeftRunners[i];
    pane.SetPixel(l, 106, ClampedRgb(255 - l, 255 - l, 0));
  }
  for (const auto& sparkle : s.Sparkles)
    pane.SetPixel(sparkle.x, sparkle.y, RGB(StartRandomInt(100, 255), 155, 0));
  // The offset runs from -300 to 179, a cycle of 480 paints. The 20 dots lie at offset + 17 to
  // offset + 55, so after a wrap the last is at -245 and the row stays out of view for a while.
  if (++s.GreenDotsOffset == 180) s.GreenDotsOffset = -300;
  for (int i = 1; i <= 20; ++i)
    pane.SetPixel(2 * i + 15 + s.GreenDotsOffset, 100, RGB(0, StartRandomInt(50, 255), 0));
}

void DrawStartButton(const Message& m) {
  Canvas& canvas = *m.canvas;
  const bool pressed = (m.item->itemState & ODS_SELECTED) != 0;
  PaintButtonGradient(canvas, pressed ? kGreenRamp : kBlueRamp);
  if (pressed) canvas.DrawEdgeSunken(m.item->rect);
  // An opaque text background would cover the gradient painted above.
  canvas.SetBackgroundTransparent(true);
  canvas.SetTextColour(pressed ? RGB(0, 255, 0) : RGB(255, 255, 255));
  // Pressed, both buttons read "Start".
  canvas.DrawTextCentred(m.item->rect, pressed || m.id == kStartButton ? "Start" : "About");
}

void MinimiseStartScreen(Window dialog) {
  // StartDialogProc answers 0 to this command, as it handles only SC_CLOSE itself.
  SendMessage(dialog, SysCommand(SC_MINIMIZE));
}

void StepLinkPulse(Window dialog) {
  StartScreenState& s = StartScreen;
  // The colour moves on every sixth tick. From 0 it takes 26 steps of 10 to pass 255 and be held
  // there, about 156 ticks, and as many to come back.
  if (++s.LinkPulseTicks > 5) {
    s.LinkPulseTicks = 0;
    if (s.LinkPulseFalling == 0) {
      s.LinkPulse += 10;
      if (s.LinkPulse >= 255) {
        s.LinkPulse = 255;
        s.LinkPulseFalling = 1;
      }
    } else {
      s.LinkPulse -= 10;
      if (s.LinkPulse <= 0) {
        s.LinkPulse = 0;
        s.LinkPulseFalling = 0;
      }
    }
  }
  Window link = GetDlgItem(dialog, kStartLink);
  SetColours(link, RGB(255 - s.LinkPulse, 150, s.LinkPulse), kTransparent);
  InvalidateRect(link, nullptr, false);
}

// Rows 1..200 of the picture take, here and there, the starting value of the cell
// before them (or of the cell 321 places before them, one row lower).
void JitterRows() {
  StartScreenState& s = StartScreen;
  if (s.TitlePicture.empty() || s.TitleSnapshot.empty()) return;
  int d = 0;
  for (int r = 1; r <= 200; ++r) {
    // Down to row 97 one shift serves the whole row, and a row changes with a chance of 0.3 * 0.5
    // = 15 % per tick. Row 98 reuses the shift of row 97; from row 99 on each cell draws its own.
    if (r <= 97) {
      d = StartRandomInt(0, 1);
      if (!(StartRandomFraction() <= 0.3)) continue;
    }
    if (!(StartRandomFraction() <= 0.5)) continue;
    for (int c = 1; c <= 320; ++c) {
      if (r >= 99) d = StartRandomInt(0, 1);
      const int source = std::min(r + d, 200);
      // The left 99 columns stay still below row 170 and change rarely in rows 96 to 149.
      if (c < 100 && r > 170) continue;
      if (c < 100 && r > 95 && r < 150 && !(StartRandomFraction() <= 0.01)) continue;
      // Reading from the snapshot keeps the shifts from adding up over the ticks. For r = 10, c =
      // 5 the target is 3205 and the source 2884 with d = 0 or 3204 with d = 1. The last target is
      // 320 * 200 + 320 = 64320, so TitlePicture must hold at least 64321 cells.
      s.TitlePicture[320 * r + c] = s.TitleSnapshot[320 * (source - 1) + c - 1];
    }
  }
}

void DrawStreaks() {
  StartScreenState& s = StartScreen;
  if (s.TitlePicture.empty()) return;
  for (int streak = 0; streak < 5; ++streak) {
    const int y = StartRandomInt(1, 88);
    const int x = StartRandomInt(y + 120, 250);
    // Higher y means a shorter streak: 7 cells at y = 1, 1 cell at y = 88. The furthest column is
    // 250 + 7 = 257, so a streak stays in its row. It lasts until JitterRows rewrites that row
    // from the snapshot.
    const int length = RoundToInt((88 - y) / 15.0L + 1);
    for (int k = 1; k <= length; ++k)
      s.TitlePicture[320 * y + x + k] = StartRandomFraction() > 0.5 ? 0xDF6323 : 0xEE8D1C;
  }
}

}  // namespace

// Both ends are included, and a must not exceed b.
int32_t StartRandomInt(int32_t a, int32_t b) {
  return std::uniform_int_distribution<int32_t>(a, b)(StartScreen.Random);
}

double StartRandomFraction() {
  return std::uniform_real_distribution<double>(0.0, 1.0)(StartScreen.Random);
}

void LoadTitleImage() {
  StartScreenState& s = StartScreen;
  // The full buffer is set up first, so when the resource is missing, undecodable or of another
  // size the animation still has cells to work on, all zero. Decoding goes through the shared
  // Decoded and replaces what it held.
  s.TitlePicture.assign(static_cast<size_t>(kTitleWidth) * kTitleRows, 0);
  std::optional<platform::Resource> title = platform::FindResource("TITLE", "JPEG");
  if (!title || !LoadPictureFromMemory(title->bytes)) return;
  if (Decoded.DecodedWidth != kTitleWidth || Decoded.DecodedHeight != kTitleShownRows) return;
  std::memcpy(s.TitlePicture.data(), Decoded.DecodedPicture.FirstPixel(),
              4 * static_cast<size_t>(kTitleWidth) * kTitleShownRows);
}

void PlayStartLoop() {
  platform::PlaySoundResource("OCEAN0", "SOUND0", platform::PlayMode::Loop);
}

void ShowStartDialog() {
  StartScreenState& s = StartScreen;
  s.TitleSnapshot.assign(static_cast<size_t>(kTitleWidth) * kSnapshotRows, 0);
  s.Random.seed(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  LoadTitleImage();
  // The snapshot needs at least as many rows as the picture, or this copy would run past its end.
  std::copy(s.TitlePicture.begin(), s.TitlePicture.end(), s.TitleSnapshot.begin());
  s.LinkFont = CreateFont("Times New Roman", 10, false, true);

  Window dlg =
      CreateDialog({ProgramTitle(), 0, 0, 218, 167, WS_CAPTION | WS_SYSMENU, 0, true}, kNoWindow);
  s.StartDialog = dlg;
  SetIcon(dlg, LoadIconResource("VIDEO"));
  SetColours(dlg, kDefaultColour, RGB(69, 69, 69));
  SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  auto control = [dlg](ControlClass cls, int id, const std::string& text, int x, int y, int w,
                       int h, uint32_t style, uint32_t exStyle = 0) {
    return CreateControl(dlg, {cls, id, text, x, y, w, h, style, exStyle});
  };
  // Twenty-two cells, each a little lighter than the last (grey 80 to 143), form a gradient strip
  // in the place of the version label, whose own background is transparent.
  for (int i = 0; i <= 21; ++i) {
    Window cell = control(ControlClass::Static, 200 + i, "", 10 * i, 143, 10, 9, SS_CENTER);
    SetColours(cell, RGB(255, 255, 255), RGB(80 + 3 * i, 80 + 3 * i, 80 + 3 * i));
  }
  SetColours(control(ControlClass::Static, kVersionLabel, kVersionText, 1, 143, 216, 9, SS_CENTER),
             RGB(255, 255, 255), kTransparent);
  s.TitlePane =
      control(ControlClass::Static, kTitlePane, "", 1, 1, 215, 125, SS_SIMPLE | SS_SUNKEN);
  SetColours(control(ControlClass::Static, kEditionLabel, EditionText(), 36, 128, 145, 13,
                     SS_CENTER | SS_SUNKEN),
             RGB(0, 255, 0), RGB(0, 0, 0));
  control(ControlClass::Button, kStartButton, "Start", 182, 127, 34, 14, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  control(ControlClass::Button, kAboutButton, "About", 1, 127, 34, 14, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  for (int i = 0; i <= 21; ++i) {
    Window cell = control(ControlClass::Static, 500 + i, "", 10 * i, 155, 10, 9, SS_CENTER);
    SetColours(cell, RGB(255, 255, 255), RGB(0, 10, 50 + 4 * i));
  }
  // SS_NOTIFY makes the static control report clicks; without it the link branch under WM_COMMAND
  // would not be reached.
  Window link = control(ControlClass::Static, kStartLink, MakerHomePage(), 1, 155, 216, 9,
                        SS_CENTER | SS_NOTIFY);
  SetColours(link, RGB(0, 191, 255), kTransparent);
  SetFont(link, s.LinkFont);

  SetTimer(dlg, kStartTimerId, kStartTimerMs);
  PlayStartLoop();
  RunModal(dlg, StartDialogProc);
}

intptr_t StartDialogProc(Window window, const Message& m) {
  switch (m.msg) {
    case WM_INITDIALOG:
      Initialise(window);
      return 0;
    case WM_PAINT:
      PaintTitle(*m.canvas);
      return 0;
    case WM_SETCURSOR:
      if (m.source != kNoWindow && (m.source == GetDlgItem(window, kStartButton) ||
                                    m.source == GetDlgItem(window, kStartLink) ||
                                    m.source == GetDlgItem(window, kAboutButton))) {
        SetCursor(Shell.Cursors.Autor);
        return 1;
      }
      return 0;
    case WM_DRAWITEM:
      if (m.id != kStartButton && m.id != kAboutButton) return 0;
      DrawStartButton(m);
      return 1;
    case WM_TIMER:
      if (m.id == kStartTimerId) AnimateStartDialog(window);
      return 0;
    case WM_COMMAND:
      if (m.code != BN_CLICKED) return 0;
      if (m.id == kStartButton) {
        platform::StopSound();
        EndStartDialog(window, 0);
      } else if (m.id == kAboutButton) {
        // The start screen is topmost, so it is minimised while the about box is open and restored
        // afterwards. The link branch minimises it too but leaves restoring to the user.
        MinimiseStartScreen(window);
        ShowAboutDialog();
        SendMessage(window, SysCommand(SC_RESTORE));
      } else if (m.id == kStartLink) {
        MinimiseStartScreen(window);
        platform::OpenLink(MakerHomePage());
      }
      return 0;
    case WM_SYSCOMMAND:
      if (m.code != SC_CLOSE) return 0;
      EndStartDialog(window, 1);
      // Answering 1 marks the close as handled, since EndStartDialog has already ended the dialog.
      return 1;
    default:
      return 0;
  }
}

void AnimateStartDialog(Window dialog) {
  StepLinkPulse(dialog);
  // Jitter comes before the streaks; the other way round it could wipe out streaks drawn in the
  // same tick.
  JitterRows();
  DrawStreaks();
  const Rect picture{0, 0, 320, 200};
  InvalidateRect(dialog, &picture, false);
}

}  // namespace qvx
