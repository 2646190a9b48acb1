// Starting the stitcher in-process for a window test: a temporary program folder, the
// settings file it should find, and steps that act inside the program's message loops
// (the start screen, the main window, dialogs) once what they need is on the screen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/settings_record.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screenshot.h"

namespace qvx::test {

class StitcherTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `record` as the settings file (QVX.INI or QVX2.INI) of the program folder.
  void StoreSettings(const SettingsRecord& record);
  // Writes three JPEG shots of the test pattern, `shotHeight` high, into `shots`: the
  // circle off the middle of the frame as a lens on an adapter puts it, squeezed as the
  // built-in distances assume. Returns the built-in settings loading them and saving into
  // `saved`, sounds off, for the test to adjust and store.
  SettingsRecord WriteOffCentreSet(const ScratchFolder& shots, const ScratchFolder& saved,
                                   int shotHeight);
  // Runs StitcherMain over the program folder; returns its result.
  int Run();

  ScratchFolder program;
};

// Runs `step` inside the program's message loop once `ready` holds, after the steps queued
// before it. A step that does not become ready within 10 seconds of coming first in the
// queue fails the test and ends the test program. A step that runs a message loop of its
// own (a modal dialog, RunUntil) lets the steps after it run inside that loop as soon as
// they are ready; a capture runs none.
void When(std::function<bool()> ready, std::function<void()> step);
// Steps on the start screen and on the main window, once each is shown.
void OnStartScreen(std::function<void(ui::Window)> step);
void OnMainWindow(std::function<void(ui::Window)> step);
// A step on the positioning dialog once its pane has been painted: the paint is where
// auto-lock puts the square onto the detected circle, as the photographer sees it before
// pressing a button.
void OnPaintedPositioningDialog(std::function<void(ui::Window)> step);
// Presses "Start" on the start screen.
void PressStart();
// "&Open Fisheyes" on the main window for the set selected first in `folder`: Open in the
// set dialog, `onPositioning` on the positioning dialog (leave it empty for a set refused
// before that dialog comes), and `then` once the command has ended.
void OpenSetThen(const std::string& folder, std::function<void(ui::Window)> onPositioning,
                 std::function<void()> then);
// The tools panel of main window i (1 main window, 2 work view, 3 viewer), and the number
// of the one panel on the screen (0 when none or several are).
ui::Window Panel(int i);
int VisiblePanel();
// Ends the program from the main window: "&Exit" answered "Yes", sounds off first so
// that the exit sound does not hold the test.
void ExitStitcher();
}  // namespace qvx::test
