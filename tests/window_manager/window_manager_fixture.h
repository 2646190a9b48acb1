// Window tests under a real window manager (label wm): scripts/test runs them on a virtual
// screen with openbox, as a user's desktop has one. Without a window manager they are
// skipped with a message that says how to run them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/ui.h"

namespace qvx::test {

inline void SkipWithoutWindowManager() {
  if (!ui::automation::WindowManagerRunning()) {
    GTEST_SKIP() << "no window manager runs on this display: run these tests as scripts/test "
                    "does, under scripts/with_window_manager";
  }
}

// Whether `upper` is stacked above `lower` on the screen.
inline bool StackedAbove(ui::Window upper, ui::Window lower) {
  const std::vector<ui::Window> order = ui::automation::StackingOrder();
  const auto u = std::find(order.begin(), order.end(), upper);
  const auto l = std::find(order.begin(), order.end(), lower);
  return u != order.end() && l != order.end() && u > l;
}

inline bool HasScreenState(ui::Window window, const std::string& state) {
  const std::vector<std::string> states = ui::automation::ScreenStates(window);
  return std::find(states.begin(), states.end(), state) != states.end();
}

// Pumps messages until the window manager has done what `condition` waits for.
inline bool Settles(const std::function<bool()>& condition) {
  return ui::automation::RunUntil(condition, 5000);
}

}  // namespace qvx::test
