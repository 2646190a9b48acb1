/*
 * Checks reading and writing of the settings record, a file of exactly 608 bytes, through real
 * files in scratch folders. Each test sets the global Settings, Shell, Variant and Engine values,
 * calls a reader or writer, and compares whole records byte by byte. Variant.FisheyeCount chooses
 * between QVX.INI and QVX2.INI, so it must be set before a path is asked for. Messages to the user
 * are caught by the recording host, which lets the tests tell a silent success from a reported
 * failure.
 */
#include "shell/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/files.h"
#include "shell/shell_state.h"
#include "tests/shell/shell_test_files.h"
#include "tests/support/recording_host.h"
#include "tests/support/scratch_folder.h"

namespace qvx {
namespace {

using test::ReadBytes;
using test::RecordBytes;
using test::WriteBytes;

// Gives every test its own program and start folders, because the settings file is looked for
// under the paths held in Shell. The state is global, so it is set up anew before each test and
// put back afterwards.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Selects SDL's dummy audio driver, so no sound device is needed on the test machine.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ResetShellState();
    Variant.FisheyeCount = 3;
    Shell.ProgramFolder = program.Path();
    Shell.StartFolder = start.Path();
    DefaultSettings = BuiltInSettings("/built-in");
    Settings = DefaultSettings;
    Settings.SoundOff = 1;
  }
  void TearDown() override {
    // Some tests switch to the two-fisheye build, and the count would otherwise carry over into
    // later tests.
    Variant.FisheyeCount = 3;
    Settings = DefaultSettings = BuiltInSettings("");
  }

  test::RecordingHost host;
  test::ScratchFolder program, start;
};

// Compares all bytes of the record, folder texts included, so the argument must be the same
// "/built-in" that SetUp gave to DefaultSettings.
bool IsBuiltIn(const SettingsRecord& r) {
  return RecordBytes(r) == RecordBytes(BuiltInSettings("/built-in"));
}

// The first two cases leave the stored record in Settings, so the wrong lengths after them must
// actively bring the defaults back, not just skip the read.
TEST_F(SettingsFileTest, StartupReadTakesExactly608BytesAndDeletesOtherLengths) {
  const SettingsRecord stored = test::StoredRecord("/pictures");
  struct Case {
    const char* name;
    size_t length;
    bool read;
    bool kept;
  } cases[] = {
      {"QVX.INI", 608, true, true},   {"qvx.ini", 608, true, true},  // any spelling
      {"QVX.INI", 607, false, false}, {"QVX.INI", 609, false, false}, {"QVX.INI", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.length) + " bytes");
    std::vector<uint8_t> bytes = RecordBytes(stored);
    // Cuts the record to 607 or 0 bytes or pads it to 609. At 608 it changes nothing, as that is
    // the record's own size.
    bytes.resize(c.length, 0x5A);
    WriteBytes(program.File(c.name), bytes);
    ReadStartupSettingsFile();
    EXPECT_EQ(RecordBytes(Settings), c.read ? RecordBytes(stored) : RecordBytes(DefaultSettings));
    EXPECT_EQ(std::filesystem::exists(program.File(c.name)), c.kept);
    // Clears away a file that was kept, so the next case finds just its own spelling; removing one
    // that is already gone is no error.
    std::filesystem::remove(program.File(c.name));
  }
  ReadStartupSettingsFile();
  EXPECT_TRUE(IsBuiltIn(Settings)) << "no file at all";
  // A folder bearing the settings file's name must act like a missing file and survive the
  // clean-up that wrong lengths get.
  std::filesystem::create_directory(program.File("QVX.INI"));
  ReadStartupSettingsFile();
  EXPECT_TRUE(IsBuiltIn(Settings));
  EXPECT_TRUE(std::filesystem::is_directory(program.File("QVX.INI"))) << "a folder is not deleted";
}

// With QVX.INI alone present the two-fisheye build falls back to the built-in values. It neither
// borrows the other build's file nor deletes it, although that file has a valid length.
TEST_F(SettingsFileTest, TwoFisheyeBuildReadsOnlyItsOwnFile) {
  Variant.FisheyeCount = 2;
  WriteBytes(program.File("QVX.INI"), RecordBytes(test::StoredRecord("/three")));
  ReadStartupSettingsFile();
  EXPECT_TRUE(IsBuiltIn(Settings));
  EXPECT_TRUE(std::filesystem::exists(program.File("QVX.INI")));
  WriteBytes(program.File("QVX2.INI"), RecordBytes(test::StoredRecord("/two")));
  ReadStartupSettingsFile();
  EXPECT_EQ(SettingsText(Settings.LoadDir), "/two");
}

TEST_F(SettingsFileTest, TwoFisheyeWritersLeaveTheThreeFisheyeFileAlone) {
  Variant.FisheyeCount = 2;
  const std::vector<uint8_t> three = RecordBytes(test::StoredRecord("/three"));
  WriteBytes(program.File("QVX.INI"), three);
  // Both folders get a three-fisheye file, so whichever folder a writer uses, an overwrite would
  // show in the last two checks.
  WriteBytes(start.File("QVX.INI"), three);
  Settings = test::StoredRecord("/two");
  for (SettingsWriter writer : {SettingsWriter::MenuSave, SettingsWriter::ToolsStore,
                                SettingsWriter::OptionsSave, SettingsWriter::PositioningSave}) {
    const std::string path = SettingsFilePath(writer);
    EXPECT_EQ(std::filesystem::path(path).filename(), "QVX2.INI");
    ASSERT_TRUE(WriteSettingsFile(writer));
    EXPECT_EQ(ReadBytes(path), RecordBytes(Settings)) << path;
  }
  EXPECT_EQ(ReadBytes(program.File("QVX.INI")), three);
  EXPECT_EQ(ReadBytes(start.File("QVX.INI")), three);
}

// Unlike the startup read, reading a file named by the user does not delete one of the wrong
// length. A good file also sets Shell.FisheyeFolder from the record's load folder.
TEST_F(SettingsFileTest, UserFileIsOnlyReadAndAWrongOneGivesTheBuiltInValues) {
  const std::string user = start.File("mine.ini");
  std::vector<uint8_t> shortFile = RecordBytes(test::StoredRecord("/x"));
  shortFile.resize(300);
  WriteBytes(user, shortFile);
  Settings.JpegQualityIndex = 1;
  ReadSettingsFile(user);
  EXPECT_TRUE(IsBuiltIn(Settings));
  EXPECT_EQ(ReadBytes(user), shortFile) << "a user's file is never changed";
  ReadSettingsFile(start.File("missing.ini"));
  EXPECT_TRUE(IsBuiltIn(Settings));
  EXPECT_FALSE(std::filesystem::exists(start.File("missing.ini"))) << "nor created";

  SettingsRecord stored = test::StoredRecord("/sets/today");
  WriteBytes(user, RecordBytes(stored));
  ReadSettingsFile(user);
  EXPECT_EQ(RecordBytes(Settings), RecordBytes(stored));
  EXPECT_EQ(Shell.FisheyeFolder, "/sets/today");
}

TEST_F(SettingsFileTest, FisheyeFolderIsTheLoadFolderTextReadWithinItsField) {
  SettingsRecord r = BuiltInSettings("");
  // Fills all 260 characters of the field, so reading must stop at the field's end and not run on
  // into the bytes that follow it in the record.
  std::memset(r.LoadDir, 'd', sizeof r.LoadDir);  // no terminating zero in the field
  WriteBytes(start.File("a.ini"), RecordBytes(r));
  ReadSettingsFile(start.File("a.ini"));
  EXPECT_EQ(Shell.FisheyeFolder, std::string(260, 'd'));

  SetSettingsText(r.LoadDir, "   ");
  WriteBytes(start.File("a.ini"), RecordBytes(r));
  ReadSettingsFile(start.File("a.ini"));
  EXPECT_EQ(Shell.FisheyeFolder, platform::CurrentFolder()) << "a blank folder is the current one";
}

// Every writer replaces its file with exactly the 608 bytes of the record, whatever was
// there; where the file cannot be written the user is told its name and what was there
// stays as it was.
TEST_F(SettingsFileTest, EveryWriterReplacesItsFileWithExactly608Bytes) {
  // Each of the four writers meets each of the five starting states, in a new folder every time.
  const SettingsWriter writers[] = {SettingsWriter::MenuSave, SettingsWriter::ToolsStore,
                                    SettingsWriter::OptionsSave, SettingsWriter::PositioningSave};
  enum class Before { NoFile, RecordFile, LongerFile, LowerCaseLongerFile, UnwritableFolder };
  const Before befores[] = {Before::NoFile, Before::RecordFile, Before::LongerFile,
                            Before::LowerCaseLongerFile, Before::UnwritableFolder};
  Settings = test::StoredRecord("/w");
  const std::vector<uint8_t> record = RecordBytes(Settings);
  for (SettingsWriter writer : writers) {
    for (Before before : befores) {
      SCOPED_TRACE(testing::Message() << "writer " << static_cast<int>(writer) << ", case "
                                      << static_cast<int>(before));
      test::ScratchFolder folder;
      // Both folders are the same here, so the expected path does not depend on which of them a
      // writer uses.
      Shell.ProgramFolder = Shell.StartFolder = folder.Path();
      // The unwritable case leaves a message behind, which would fail the next writer's check for
      // an empty call list.
      host.Clear();
      std::string path = folder.File("QVX.INI");
      switch (before) {
        case Before::NoFile:
          break;
        case Before::RecordFile:
          WriteBytes(path, RecordBytes(BuiltInSettings("/old")));
          break;
        case Before::LongerFile:
          // The file is 92 bytes longer than the record, so writing over it without shortening it
          // would leave old bytes at the end.
          WriteBytes(path, std::vector<uint8_t>(700, 0xAA));
          break;
        case Before::LowerCaseLongerFile:
          path = folder.File("qvx.ini");
          WriteBytes(path, std::vector<uint8_t>(700, 0xAA));
          break;
        case Before::UnwritableFolder:
          // The settings file's name taken by a folder: no file can replace it.
          std::filesystem::create_directories(path + "/kept");
          break;
      }
      // The path is given in upper case even when qvx.ini exists. The writer still has to find
      // that spelling and write there, which the byte check on path and the entry count confirm.
      EXPECT_EQ(SettingsFilePath(writer), folder.File("QVX.INI"));
      const bool written = WriteSettingsFile(writer);
      if (before == Before::UnwritableFolder) {
        EXPECT_FALSE(written);
        // Stops the test here if there is no message, as the next line reads the first entry.
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_NE(host.calls[0].find(path), std::string::npos) << host.calls[0];
        EXPECT_TRUE(std::filesystem::is_directory(path + "/kept"));
      } else {
        EXPECT_TRUE(written);
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(ReadBytes(path), record);
      }
      size_t entries = 0;
      for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
      }
      EXPECT_EQ(entries, 1u) << "no temporary file is left, no second spelling is made";
    }
  }
}

// A missing parent folder is a failure to report with the full path, not something to create on
// the way.
TEST_F(SettingsFileTest, AWriterThatCannotWriteNamesTheFile) {
  Shell.ProgramFolder = program.File("no/such/folder");
  EXPECT_FALSE(WriteSettingsFile(SettingsWriter::MenuSave));
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_NE(host.calls[0].find(program.File("no/such/folder/QVX.INI")), std::string::npos)
      << host.calls[0];
  EXPECT_FALSE(std::filesystem::exists(program.File("no"))) << "no folder is made";
}

// The stored offset is the rectangle's distance from its default place, rounded. The values fit
// defaults of 5/6 S and 1/6 S for three fisheyes: at S 1000, 850 - 833.33 gives 17 and 200 -
// 166.67 gives 33. For two fisheyes the second rectangle starts from about 0.45 S.
TEST_F(SettingsFileTest, MenuSaveStoresTheRectangleOffsetsOfEachBuild) {
  struct Case {
    int fisheyes, s, rect2x, rect3x;
    int32_t offset2, offset3;
  } cases[] = {
      {3, 0, 0, 0, 0, 0},  // before any set
      {3, 1000, 850, 200, 17, 33},
      {3, 999, 833, 168, 0, 2},   // 0.5 and 1.5 exactly: halves go to even
      {2, 1000, 470, 0, 20, 77},  // 470 - 449.99998...; offset 3 kept
      {2, 1000, 455, 0, 5, 77},
      {2, 1000, 460, 0, 10, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fisheyes << " fisheyes, S " << c.s);
    Variant.FisheyeCount = c.fisheyes;
    Engine.FisheyeSize = c.s;
    Engine.Rect2X = c.rect2x;
    Engine.Rect3X = c.rect3x;
    // A marker value: the three-fisheye build must overwrite it, and the two-fisheye build, which
    // has no third rectangle to measure, must store it unchanged.
    Settings.Rect3XOffset = 77;
    SaveSettingsFile();
    SettingsRecord written;
    // The path is asked for after the fisheye count is set, so each case reads back its own
    // build's file.
    const std::vector<uint8_t> bytes = ReadBytes(SettingsFilePath(SettingsWriter::MenuSave));
    // The size must match before the copy, which takes a whole record's worth of bytes from the
    // buffer.
    ASSERT_EQ(bytes.size(), sizeof written);
    std::memcpy(&written, bytes.data(), sizeof written);
    EXPECT_EQ(written.Rect2XOffset, c.offset2);
    EXPECT_EQ(written.Rect3XOffset, c.offset3);
  }
}

}  // namespace
}  // namespace qvx
