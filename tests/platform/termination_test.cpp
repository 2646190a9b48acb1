#include "platform/termination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace qvx::platform {
namespace {

std::string hook_mark;

void MarkHookRan() {
  std::ofstream(hook_mark) << "ran";
}

// Both users of the one handler at once: the registered file is removed, the hook runs on
// its thread, and the program ends by the signal that stopped it. A file no longer
// registered stays.
TEST(Termination, RemovesRegisteredFilesRunsTheHookAndEndsBySameSignal) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const test::ScratchFolder folder;
    const std::string inProgress = folder.File("in_progress.tmp");
    const std::string done = folder.File("done.tmp");
    hook_mark = folder.File("hook_ran");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::ofstream(inProgress) << "partial";
      std::ofstream(done) << "renamed long ago";
      RegisterTemporaryFile(inProgress);
      ForgetTemporaryFile(RegisterTemporaryFile(done));
      SetTerminationHook(MarkHookRan);
      raise(signal);
      for (int i = 0; i < 500; ++i)
        usleep(10000);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(std::filesystem::exists(inProgress));
    EXPECT_TRUE(std::filesystem::exists(done));
    EXPECT_TRUE(std::filesystem::exists(hook_mark));
  }
}

}  // namespace
}  // namespace qvx::platform
