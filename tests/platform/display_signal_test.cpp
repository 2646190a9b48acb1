#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display.h"

namespace qvx::platform {
namespace {

// The restore path of a stopped program: the signal is turned into a restore on a
// thread of its own, and the program then ends by that same signal.
TEST(DisplaySignals, TerminationRestoresAndEndsTheProgramBySameSignal) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallDisplayRestoreOnSignals();
      raise(signal);
      for (int i = 0; i < 500; ++i)
        usleep(10000);
      _exit(0);  // not reached when the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

}  // namespace
}  // namespace qvx::platform
