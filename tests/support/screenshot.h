// Screenshots for the manuals and docs/screenshots. With QVX_SCREENSHOT_DIR naming a
// folder, a window test saves what the screen shows of some of the program's windows,
// with the window manager's frames when one runs (the README says how to take them under
// openbox, as a user sees them); without it nothing is saved.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/ui.h"

namespace qvx::test {

inline void SaveScreenshot(const std::vector<ui::Window>& windows, const std::string& name) {
  const char* folder = std::getenv("QVX_SCREENSHOT_DIR");
  if (folder == nullptr) return;
  ui::automation::RunFor(300);  // the window manager draws its frames
  const ui::automation::Capture shot = ui::automation::CaptureScreen(windows);
  EXPECT_TRUE(shot.SavePng(std::string(folder) + "/" + name)) << name;
}

inline void SaveScreenshot(ui::Window window, const std::string& name) {
  SaveScreenshot(std::vector<ui::Window>{window}, name);
}

}  // namespace qvx::test
