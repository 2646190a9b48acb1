/*
 * Checks how documents, links and programs are handed to other processes, first through the rules
 * for commands and links, then through real launches. The launch tests put a temporary folder
 * holding a shell script named xdg-open first on PATH, and read back the file that the script
 * writes. Launches run alongside the test, so results are polled for with a time limit. PATH
 * belongs to the whole process, so a test that changes it must put it back before the next one
 * runs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process.h"

namespace qvx::platform {
namespace {

namespace fs = std::filesystem;

TEST(OpenCommand, DocumentsBecomeOneArgumentNeverOptions) {
  EXPECT_EQ(OpenDocumentCommand("/home/u/qvx.pdf"),
            (std::vector<std::string>{"xdg-open", "/home/u/qvx.pdf"}));
  // A leading dash would make the opener read the name as an option; "./" still names the same
  // file and rules that out.
  EXPECT_EQ(OpenDocumentCommand("--help").at(1), "./--help");
  EXPECT_EQ(OpenDocumentCommand("a b;$(rm -rf x)").at(1), "a b;$(rm -rf x)");
}

TEST(OpenCommand, OnlyWebAndMailLinksAreOpened) {
  struct Case {
    const char* link;
    bool openable;
  } cases[] = {{"https://example.org/equipment.php", true},
               {"http://example.org", true},
               {"mailto:support@example.org", true},
               {"file:///etc/passwd", false},
               {"--version", false},
               {"https://", false},
               {"https://a b", false},
               {"https://a\nb", false},
               {"javascript:alert(1)", false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsOpenableLink(c.link), c.openable) << c.link;
  // The refusal must hold in the launching call too, not only in the predicate.
  EXPECT_FALSE(OpenLink("file:///etc/passwd"));
}

// A stand-in for xdg-open on PATH that writes its arguments, one a line, to a file.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvx_process_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    // The script writes args.tmp and then renames it, so a reader that sees args sees all of it.
    // The unnamed stream closes at the end of the statement, which leaves the script complete
    // before it is run.
    std::ofstream(folder + "/xdg-open")
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << folder
        << "/args.tmp\nmv " << folder << "/args.tmp " << folder << "/args\n";
    chmod((folder + "/xdg-open").c_str(), 0755);
    old_path = getenv("PATH");
    // The folder goes first to win over an installed xdg-open; the old entries stay because the
    // script needs mv.
    setenv("PATH", (folder + ":" + old_path).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    fs::remove_all(folder);
  }
  // Waits at most 500 times 10 ms, about 5 seconds. If the file never appears, the result is an
  // empty string.
  std::string WaitForArgs() {
    for (int i = 0; i < 500 && !fs::exists(folder + "/args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::stringstream text;
    text << std::ifstream(folder + "/args").rdbuf();
    return text.str();
  }
  std::string folder, old_path;
};

TEST_F(FakeOpener, DocumentNameReachesTheOpenerLiterally) {
  // Passed through a shell, this name would split at the semicolon and touch would create
  // pwned.pdf, whose absence is checked below.
  std::string name = folder + "/my manual;touch " + folder + "/pwned.pdf";
  ASSERT_TRUE(OpenDocument(name));
  EXPECT_EQ(WaitForArgs(), name + "\n");
  EXPECT_FALSE(fs::exists(folder + "/pwned.pdf"));
}

TEST_F(FakeOpener, LinkReachesTheOpener) {
  ASSERT_TRUE(OpenLink("mailto:support@example.org"));
  EXPECT_EQ(WaitForArgs(), "mailto:support@example.org\n");
}

// The opener's verdict, learnt when it ends: an error (no handler for the type, the
// file missing), at once or after a while, names the document; success does not.
TEST_F(FakeOpener, DocumentsWhoseOpenerFailsAreReportedOnce) {
  struct Case {
    const char* opener;  // the body of the stand-in xdg-open
    bool failed;
  } cases[] = {{"exit 0", false},
               {"exit 3", true},
               {"exit 2", true},
               {"sleep 1; exit 4", true},
               {"kill -KILL $$", true}};
  for (const Case& c : cases) {
    // Rewriting an existing file keeps its mode, so the script stays executable from SetUp.
    std::ofstream(folder + "/xdg-open") << "#!/bin/sh\n" << c.opener << "\n";
    const std::string document = folder + "/manual " + c.opener + ".pdf";
    ASSERT_TRUE(OpenDocument(document)) << c.opener;
    std::vector<std::string> failed;
    // Reports are gathered in every round, so a document reported twice would appear twice in the
    // list and fail the comparison. The one-second case takes about 100 of the 1000 rounds.
    for (int i = 0; i < 1000 && DocumentOpenersPending(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      for (const std::string& d : TakeFailedDocuments())
        failed.push_back(d);
    }
    EXPECT_FALSE(DocumentOpenersPending()) << c.opener;
    EXPECT_EQ(failed, c.failed ? std::vector<std::string>{document} : std::vector<std::string>{})
        << c.opener;
  }
}

TEST(OpenDocument, FalseWhenNoOpenerExists) {
  const char* path = getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", "/nonexistent", 1);
  EXPECT_FALSE(OpenDocument("/tmp/qvx.pdf"));
  setenv("PATH", saved.c_str(), 1);
  // The false result is the whole report: the document must not also turn up among the failed
  // ones.
  EXPECT_TRUE(TakeFailedDocuments().empty());
}

// A started program is reaped as soon as it ends (no defunct process stays behind), and
// only it: a child this process waits for itself keeps its exit status.
TEST_F(FakeOpener, StartedProgramsAreReapedWhenTheyEndAndOnlyThey) {
  const pid_t own = fork();
  ASSERT_GE(own, 0);
  // _exit skips the exit handlers and buffered output that the child copied from the test process.
  if (own == 0) {
    usleep(300000);
    _exit(7);
  }
  std::string program = folder + "/Emblemer";
  std::ofstream(program) << "#!/bin/sh\necho $$ > " << folder << "/args.tmp\nmv " << folder
                         << "/args.tmp " << folder << "/args\n";
  chmod(program.c_str(), 0755);
  ASSERT_TRUE(StartProgram(program));
  const std::string pid = WaitForArgs();
  ASSERT_FALSE(pid.empty());
  // The script's echo ends the number with a newline, which is cut off: "4242\n" gives
  // /proc/4242/stat. A defunct process keeps this entry until it is waited for, so its
  // disappearance shows the reaping.
  const std::string stat = "/proc/" + pid.substr(0, pid.size() - 1) + "/stat";
  for (int i = 0; i < 500 && fs::exists(stat); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(fs::exists(stat)) << "the program stays as a defunct process";
  int status = 0;
  // Had a wait for just any child collected this one, waitpid would return -1 here and the status
  // 7 would be lost.
  ASSERT_EQ(waitpid(own, &status, 0), own);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST_F(FakeOpener, StartProgramRunsWithoutArgumentsAndReportsAMissingProgram) {
  std::string program = folder + "/Emblemer";
  std::ofstream(program) << "#!/bin/sh\necho \"$#\" > " << folder << "/args.tmp\nmv " << folder
                         << "/args.tmp " << folder << "/args\n";
  chmod(program.c_str(), 0755);
  ASSERT_TRUE(StartProgram(program));
  EXPECT_EQ(WaitForArgs(), "0\n");
  EXPECT_FALSE(StartProgram(folder + "/missing"));
}

}  // namespace
}  // namespace qvx::platform
