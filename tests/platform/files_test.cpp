/*
 * Tests the file helpers on real files: names are matched without regard to case, and a path
 * spelled in any case leads to the file on disk for listing, reading, writing, appending and
 * deleting. Tests on the fixture start in an empty folder of their own, fill it through its
 * helper, then call the helpers with a different spelling. The last test needs no such folder and
 * checks path joining and slashes as plain text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "tests/support/scratch_folder.h"

namespace qvx::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvx_files_XXXXXX";
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable array, and the
    // folder's name can be taken from it only after the call.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }
  // The unnamed stream closes at the end of its statement, so the content is on disk before the
  // next call looks for it. An existing file of that exact spelling is emptied first.
  void Touch(const std::string& name, const std::string& content = "x") {
    std::ofstream(folder + "/" + name) << content;
  }
  std::string folder;
};

TEST_F(TempFolder, ListingMatchesWithoutCaseAndLowerCasesNames) {
  Touch("IMG_0001.JPG");
  Touch("img_0002.jpg");
  Touch("Pano.Jpg");
  Touch("notes.txt");
  Touch("scan.TIF");
  // Two near misses that must stay out of the listing: a name without the dot, and a folder whose
  // name does match the pattern.
  Touch("jpg");
  fs::create_directory(folder + "/folder.jpg");

  std::vector<std::string> jpgs = ListFiles(folder, "*.jpg");
  // Folders are read in no fixed order, so the names are sorted before they are compared.
  std::sort(jpgs.begin(), jpgs.end());
  EXPECT_EQ(jpgs, (std::vector<std::string>{"img_0001.jpg", "img_0002.jpg", "pano.jpg"}));
  EXPECT_EQ(ListFiles(folder, "*.tif"), std::vector<std::string>{"scan.tif"});
  // The third argument caps the count: three names match, two come back.
  EXPECT_EQ(ListFiles(folder, "*.jpg", 2).size(), 2u);
  EXPECT_TRUE(ListFiles(folder + "/missing", "*.jpg").empty());
}

TEST_F(TempFolder, ListedNameOpensAsTheFileOnDisk) {
  // The folder differs in case as well as the file, so each part of the path has to be matched,
  // not just the last.
  fs::create_directory(folder + "/Shots");
  Touch("Shots/IMG_0001.JPG", "picture");
  std::string listed = ListFiles(folder + "/shots", "*.jpg").at(0);
  std::string path = JoinPath(folder + "/shots", listed);

  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(ResolvePath(path), folder + "/Shots/IMG_0001.JPG");
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "picture");
  EXPECT_EQ(FileSize(path), 7);
  EXPECT_FALSE(ResolvePath(folder + "/shots/img_0009.jpg"));
}

TEST_F(TempFolder, ExactSpellingWinsOverOtherCases) {
  // Needs a case-sensitive file system, where both spellings exist side by side. 'Q' is 81 and 'q'
  // 113 in ASCII, which puts the upper-case name first.
  Touch("qvx.ini", "lower");
  Touch("QVX.INI", "upper");
  EXPECT_EQ(ResolvePath(folder + "/QVX.INI"), folder + "/QVX.INI");
  EXPECT_EQ(ResolvePath(folder + "/qvx.ini"), folder + "/qvx.ini");
  // Neither spelling given: the first in byte order.
  EXPECT_EQ(ResolvePath(folder + "/Qvx.Ini"), folder + "/QVX.INI");
}

TEST_F(TempFolder, WritesKeepOrReplaceContentAndFollowExistingSpelling) {
  std::string path = folder + "/QVX.INI";
  ASSERT_TRUE(WriteWholeFile(path, "0123456789", 10));
  // Only the first two bytes are replaced and the other eight stay: 0123456789 becomes ab23456789.
  ASSERT_TRUE(WriteFileStart(folder + "/qvx.ini", "ab", 2));  // the same file, any case
  // std::filesystem compares the exact spelling here, so this would catch a second file made
  // beside the first.
  EXPECT_FALSE(fs::exists(folder + "/qvx.ini"));
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "ab23456789");

  // A whole write also cuts the file, here from 10 bytes to 2.
  ASSERT_TRUE(WriteWholeFile(path, "xy", 2));
  EXPECT_EQ(FileSize(path), 2);
  // The first append creates the file, the second finds it under another spelling: 3 + 3 = 6 bytes
  // in one file.
  ASSERT_TRUE(AppendToFile(folder + "/Log.txt", "a\r\n", 3));
  ASSERT_TRUE(AppendToFile(folder + "/log.TXT", "b\r\n", 3));
  EXPECT_EQ(FileSize(folder + "/Log.txt"), 6);

  EXPECT_TRUE(DeleteFile(folder + "/qvx.ini"));
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(DeleteFile(path));  // already gone: no error
  EXPECT_FALSE(WriteWholeFile(folder + "/no/such/folder/f", "x", 1));
  EXPECT_FALSE(ReadWholeFile(folder + "/none"));
}

// A named pipe (without a reader, a plain open would wait for one for ever) and a link to
// a device are no files to write: each writer gives false at once and leaves them as
// they are.
TEST_F(TempFolder, WritersLeaveAPipeAndADeviceAlone) {
  ASSERT_EQ(mkfifo((folder + "/pipe.log").c_str(), 0644), 0);
  test::LinkToSpecialFile(folder + "/null.log");
  for (const char* name : {"pipe.log", "null.log"}) {
    const std::string path = folder + "/" + name;
    EXPECT_FALSE(WriteWholeFile(path, "x", 1)) << name;
    EXPECT_FALSE(WriteFileStart(path, "x", 1)) << name;
    EXPECT_FALSE(AppendToFile(path, "x", 1)) << name;
  }
  EXPECT_TRUE(fs::is_fifo(folder + "/pipe.log"));
  // is_symlink looks at the link itself, so a writer that put a regular file in its place would be
  // noticed.
  EXPECT_TRUE(fs::is_symlink(folder + "/null.log"));
}

TEST_F(TempFolder, AttributesTellFoldersAndHiddenFiles) {
  Touch(".QVX.INI");
  fs::create_directory(folder + "/Sub");
  FileAttributes hidden = GetFileAttributes(folder + "/.qvx.ini");
  EXPECT_TRUE(hidden.exists && hidden.hidden && !hidden.folder);
  FileAttributes sub = GetFileAttributes(folder + "/sub");
  EXPECT_TRUE(sub.exists && sub.folder && !sub.hidden);
  EXPECT_FALSE(GetFileAttributes(folder + "/none").exists);
  EXPECT_FALSE(FileExists(folder + "/sub"));
}

TEST(Folders, ProgramAndCurrentFolder) {
  std::string program = ProgramFolder();
  EXPECT_TRUE(fs::is_directory(program));
  // The running test program lies in its own folder under this name; renaming the test target
  // means changing it here too.
  EXPECT_TRUE(fs::exists(fs::path(program) / "qvx_tests_platform"));
  EXPECT_EQ(CurrentFolder(), fs::current_path().string());
  EXPECT_EQ(JoinPath("/a/b/", "c"), "/a/b/c");
  EXPECT_EQ(JoinPath("/", "c"), "/c");
  EXPECT_EQ(JoinPath("a", "/c"), "a/c");
  EXPECT_EQ(WithoutTrailingSlashes("/a/b///"), "/a/b");
  // Nothing but slashes is the root, which keeps one slash instead of becoming empty.
  EXPECT_EQ(WithoutTrailingSlashes("///"), "/");
  EXPECT_EQ(WithOneTrailingSlash("/a/b"), "/a/b/");
  EXPECT_EQ(WithOneTrailingSlash("/a/b///"), "/a/b/");
  EXPECT_EQ(WithOneTrailingSlash("/"), "/");
}

}  // namespace
}  // namespace qvx::platform
