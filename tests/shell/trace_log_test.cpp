/*
 * Checks the log's exact bytes on disk, its deletion and a failed write, inside a scratch folder
 * that the shared shell state names as the program folder.
 */
#include "shell/trace_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/shell_state.h"
#include "tests/shell/shell_test_files.h"
#include "tests/support/scratch_folder.h"

namespace qvx {
namespace {

TEST(TraceLog, LinesEndInCrLfInTheProgramFolderAndDeletingIsQuiet) {
  test::ScratchFolder program;
  ResetShellState();
  Shell.ProgramFolder = program.Path();
  DeleteLogFile();  // missing: no error
  AppendLogLine("eye1 1");
  AppendLogLine("end Loadjpg Ok");
  const std::string text = "eye1 1\r\nend Loadjpg Ok\r\n";
  EXPECT_EQ(test::ReadBytes(program.File("QVX.LOG")),
            std::vector<uint8_t>(text.begin(), text.end()));
  DeleteLogFile();
  EXPECT_FALSE(std::filesystem::exists(program.File("QVX.LOG")));

  // Nothing creates this subfolder, so the log cannot be opened there, and appending must not
  // create the folder either.
  Shell.ProgramFolder = program.File("gone");
  AppendLogLine("eye2 1");  // a folder that cannot take the log: ignored
  EXPECT_FALSE(std::filesystem::exists(program.File("gone")));
  ResetShellState();
}

}  // namespace
}  // namespace qvx
