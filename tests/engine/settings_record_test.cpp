/*
 * Pins the byte layout of the settings record, which is stored in files as its raw bytes. One test
 * reads the built-in values back by offset, the other drives the fixed-width text fields through
 * their setter and getter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/settings_record.h"

namespace qvx {
namespace {

template <typename T>
T ReadAt(const SettingsRecord& r, int offset) {
  // Copying the bytes avoids alignment and aliasing rules; offset + sizeof(T) must stay within the
  // record.
  T v;
  std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, sizeof v);
  return v;
}

TEST(SettingsRecord, BuiltInValuesAtTheirFileOffsets) {
  const SettingsRecord r = BuiltInSettings("/home/user/pics");
  // Fatal on a mismatch, since the last read below ends at 604 + 4 = 608.
  ASSERT_EQ(sizeof r, 608u);
  EXPECT_EQ(ReadAt<int32_t>(r, 0), 0);
  EXPECT_EQ(ReadAt<int32_t>(r, 4), 0);
  EXPECT_EQ(ReadAt<float>(r, 8), 0.0f);
  EXPECT_EQ(ReadAt<float>(r, 12), 1.0f);
  EXPECT_EQ(ReadAt<float>(r, 16), 1.02f);
  EXPECT_EQ(ReadAt<int32_t>(r, 20), 1);
  EXPECT_EQ(ReadAt<int32_t>(r, 24), 1);
  EXPECT_EQ(ReadAt<int32_t>(r, 28), 2);
  EXPECT_EQ(ReadAt<int32_t>(r, 32), 4);
  EXPECT_EQ(ReadAt<int32_t>(r, 36), 1);
  EXPECT_EQ(ReadAt<int32_t>(r, 40), 0);
  EXPECT_EQ(ReadAt<int32_t>(r, 44), 7);
  EXPECT_EQ(ReadAt<int32_t>(r, 48), 207);
  EXPECT_EQ(ReadAt<int32_t>(r, 52), 6);
  EXPECT_EQ(ReadAt<float>(r, 56), 0.967f);
  // Each text field takes 260 bytes: 60 + 260 = 320, and 320 + 260 = 580, where the numbers
  // resume.
  EXPECT_STREQ(reinterpret_cast<const char*>(&r) + 60, "/home/user/pics");
  EXPECT_STREQ(reinterpret_cast<const char*>(&r) + 320, "/home/user/pics");
  EXPECT_EQ(ReadAt<int32_t>(r, 580), 0);
  EXPECT_EQ(ReadAt<int32_t>(r, 584), 0);
  EXPECT_EQ(ReadAt<int32_t>(r, 588), 0);
  EXPECT_EQ(ReadAt<float>(r, 592), 7.5f);
  EXPECT_EQ(ReadAt<int32_t>(r, 596), 0);
  EXPECT_EQ(ReadAt<int32_t>(r, 600), 1);
  EXPECT_EQ(ReadAt<int32_t>(r, 604), 0);
}

TEST(SettingsRecord, TextsAreCutTo259AndReadWithinTheirField) {
  SettingsRecord r = BuiltInSettings("");
  SetSettingsText(r.LoadDir, std::string(300, 'a'));
  EXPECT_EQ(SettingsText(r.LoadDir), std::string(259, 'a'));
  SetSettingsText(r.LoadDir, "short");
  EXPECT_EQ(SettingsText(r.LoadDir), "short");
  // "short" fills bytes 0 to 4 and its zero byte 5, so byte 6 is the first left over.
  EXPECT_EQ(r.LoadDir[6], 'a') << "bytes after the zero are left as they were";
  std::memset(r.SaveDir, 'x', sizeof r.SaveDir);  // no terminating zero at all
  EXPECT_EQ(SettingsText(r.SaveDir), std::string(260, 'x'));
}

}  // namespace
}  // namespace qvx
