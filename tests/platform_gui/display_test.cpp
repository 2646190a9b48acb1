#include <gtest/gtest.h>

#include "platform/display.h"

namespace qvx::platform {
namespace {

// Xvfb runs at the fixed size the test command gives it and cannot change it.
TEST(Display, ScreenOfTheTestServerAndARefusedSwitch) {
  ScreenMode mode = QueryScreen();
  EXPECT_EQ(mode.width, 1280);
  EXPECT_EQ(mode.height, 1024);
  EXPECT_EQ(mode.depth, 24);
  EXPECT_FALSE(SwitchDisplayMode(1024, 768));
  EXPECT_FALSE(DisplayModeSwitched());
  RestoreDisplayMode();  // nothing was switched: nothing happens
  EXPECT_EQ(QueryScreen().width, 1280);
}

}  // namespace
}  // namespace qvx::platform
