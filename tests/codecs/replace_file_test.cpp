// Whole-file replacement.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "codecs/replace_file.h"
#include "tests/support/libjpeg_decode.h"
#include "tests/support/scratch_folder.h"

namespace qvx {
namespace {

using Bytes = std::vector<uint8_t>;

FileWriteResult Write(const std::string& path, const Bytes& a, const Bytes& b) {
  const std::span<const uint8_t> parts[] = {a, b};
  return ReplaceFileContents(path, parts);
}

TEST(ReplaceFile, KeepsPermissionsAndSymbolicLinks) {
  const test::ScratchFolder folder;
  const std::string target = folder.File("picture.bmp");
  std::ofstream(target) << "old contents that are longer than the new ones";
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const std::string link = folder.File("link.bmp");
  std::filesystem::create_symlink(target, link);

  ASSERT_TRUE(Write(link, {1, 2, 3}, {4}).ok);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test::ReadWholeFile(target), (Bytes{1, 2, 3, 4}));
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ReplaceFile, NamesWhatFailed) {
  const test::ScratchFolder folder;
  const FileWriteResult noFolder = Write(folder.File("missing/x.bmp"), {1}, {});
  EXPECT_FALSE(noFolder.ok);
  EXPECT_NE(noFolder.reason.find("missing"), std::string::npos) << noFolder.reason;
  const FileWriteResult aFolder = Write(folder.Path() + "/", {1}, {});
  EXPECT_FALSE(aFolder.ok);
  EXPECT_FALSE(aFolder.reason.empty());
  // A folder in the way of the file: the folder stays, and no temporary file is left.
  std::filesystem::create_directory(folder.File("taken"));
  std::ofstream(folder.File("taken/inside")) << "x";
  EXPECT_FALSE(Write(folder.File("taken"), {1}, {}).ok);
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("taken")));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

// The hidden files beside the target in `folder`.
std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) names.push_back(name);
  }
  return names;
}

// A named pipe and a link to a device bear the target's name: the save is refused with
// the cause, and both stay as they were.
TEST(ReplaceFile, RefusesATargetThatIsNoFile) {
  const test::ScratchFolder folder;
  const std::string pipe = folder.File("pipe.jpg"), device = folder.File("null.jpg");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const std::string special = test::LinkToSpecialFile(device);
  const std::string kind =
      std::filesystem::is_character_file(special) ? "a character device" : "a named pipe";
  const struct {
    std::string path, cause;
  } cases[] = {
      {pipe, "\"" + pipe + "\" is a named pipe, not a file"},
      {device, "\"" + device + "\" leads to \"" + special + "\", " + kind + ", not a file"},
  };
  for (const auto& c : cases) {
    const FileWriteResult result = Write(c.path, {1, 2}, {3});
    EXPECT_FALSE(result.ok) << c.path;
    EXPECT_EQ(result.reason.rfind(c.cause, 0), 0u) << result.reason;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(std::filesystem::read_symlink(device), special);
  EXPECT_TRUE(Temporaries(folder.Path()).empty());
}

// A save stopped by SIGINT, SIGTERM or SIGHUP: the program ends by that signal, the new
// file goes with it, and the old file is untouched.
TEST(ReplaceFile, TemporaryFileGoesWhenASignalEndsTheSave) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const test::ScratchFolder folder;
    const std::string target = folder.File("pano.jpg");
    std::ofstream(target) << "old panorama";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // 256 MB in 4 KB writes: long enough for the parent to see the file and stop it.
      static const Bytes block(4096, 0x5A);
      const std::vector<std::span<const uint8_t>> parts(65536, block);
      ReplaceFileContents(target, parts);
      _exit(0);
    }
    bool seen = false;
    for (int i = 0; i < 5000 && !seen; ++i) {
      seen = !Temporaries(folder.Path()).empty();
      if (!seen) usleep(1000);
    }
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(seen) << "the save never started";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before the signal";
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(Temporaries(folder.Path()).empty());
    EXPECT_EQ(test::ReadWholeFile(target),
              (Bytes{'o', 'l', 'd', ' ', 'p', 'a', 'n', 'o', 'r', 'a', 'm', 'a'}));
  }
}

// A process killed outright (SIGKILL, a power cut) leaves its file; the next save into
// the same folder, of any name, clears such files of processes that are gone. Files of a
// save still running, of another computer, and files that only look alike stay.
TEST(ReplaceFile, ASaveClearsTheStaleTemporariesOfGoneProcessesInItsFolder) {
  const test::ScratchFolder folder;
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stale[] = {TemporaryFileName("a.jpg", gone, 0),
                               TemporaryFileName("b.jpg", gone, 0),
                               TemporaryFileName("pano.jpg", gone, 3)};
  const std::string pid = std::to_string(gone);
  const std::string kept[] = {
      TemporaryFileName("c.jpg", getppid(), 0),  // a save that is still running
      ".c.jpg." + pid + "@another-computer.0.tmp",
      ".c.jpg." + pid + ".0.tmp",                     // no computer named
      TemporaryFileName("c.jpg", gone, 0).substr(1),  // not hidden
      ".notes.tmp",
      "holiday.tmp",
  };
  for (const std::string& name : stale)
    std::ofstream(folder.File(name)) << "partial";
  for (const std::string& name : kept)
    std::ofstream(folder.File(name)) << "keep";
  // A folder and a link that bear a temporary name are no files of a save.
  const std::string folderLike = TemporaryFileName("d.jpg", gone, 0);
  const std::string linkLike = TemporaryFileName("e.jpg", gone, 0);
  std::filesystem::create_directory(folder.File(folderLike));
  std::filesystem::create_symlink(folder.File("holiday.tmp"), folder.File(linkLike));

  ASSERT_TRUE(Write(folder.File("b.jpg"), {1}, {2}).ok);
  for (const std::string& name : stale)
    EXPECT_FALSE(std::filesystem::exists(folder.File(name))) << name;
  for (const std::string& name : kept)
    EXPECT_TRUE(std::filesystem::exists(folder.File(name))) << name;
  EXPECT_TRUE(std::filesystem::is_directory(folder.File(folderLike)));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.File(linkLike)));
}

// Past the file-size limit a write fails and the save says so: the program is not
// killed halfway through the file.
TEST(ReplaceFile, FileSizeLimitIsAFailedSaveNotAKill) {
  const test::ScratchFolder folder;
  const std::string target = folder.File("pano.bmp");
  std::ofstream(target) << "old";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit small{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &small);
    const Bytes big(5000, 1);
    const FileWriteResult result = Write(target, big, {});
    _exit(!result.ok && result.reason.find("pano.bmp") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Temporaries(folder.Path()).empty());
  EXPECT_EQ(test::ReadWholeFile(target), (Bytes{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace qvx
