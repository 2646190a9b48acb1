// A clean ui layer for each window test, and a dialog callback that records what it gets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/ui.h"

namespace qvx::ui::test {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitUi()) << "the window tests run under xvfb-run";
    ResetUi();
    log.clear();
  }
  void TearDown() override { ResetUi(); }

 public:
  // The messages a recording callback saw, as "WM_COMMAND 610 0" and the like.
  static std::vector<std::string> log;
  static intptr_t Record(Window, const Message& m);
  static int Count(const std::string& line);
  // Whether a push button shows the focus mark: the dotted rectangle inside its edges.
  static bool ShowsFocusMark(Window button);
};

}  // namespace qvx::ui::test
