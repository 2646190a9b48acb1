// Whole-file replacement.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace qvx
