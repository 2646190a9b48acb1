// Saving the panorama as JPEG and BMP: what is written, the busy flag, the sound, and what
// the user is told when a save fails.

#include "engine/panorama_save.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "codecs/bmp_writer.h"
#include "codecs/jpeg_encoder.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "tests/support/build_variant.h"
#include "tests/support/libjpeg_decode.h"
#include "tests/support/recording_host.h"
#include "tests/support/scratch_folder.h"

namespace qvx {
namespace {

using Bytes = std::vector<uint8_t>;

// Also records the busy flag at each sound and message.
class SaveHost : public test::RecordingHost {
 public:
  // Gets one entry per sound or message, in call order. Tests that save more than once and check
  // it empty it themselves, next to host.Clear().
  std::vector<int32_t> busyAtCall;
  // The flag is read before the call is passed on to the base class, whose log of texts such as
  // "sound OK SOUND6" the tests compare.
  void PlaySound(const std::string& name, const std::string& type) override {
    busyAtCall.push_back(Engine.BusyFlag);
    RecordingHost::PlaySound(name, type);
  }
  void ShowMessage(const std::string& title, const std::string& text) override {
    busyAtCall.push_back(Engine.BusyFlag);
    RecordingHost::ShowMessage(title, text);
  }
};

class PanoramaSave : public ::testing::Test {
 protected:
  // Settings is a global that outlives the test, and the quality test overwrites JpegQualityIndex
  // in it, so a copy is put back afterwards.
  void SetUp() override { savedSettings_ = Settings; }
  void TearDown() override { Settings = savedSettings_; }

  // A panorama whose cells (fourth byte included) all differ, with its spare rows filled too.
  void MakePanorama(int width, int height) {
    // ASSERT_TRUE returns only from this helper: after a failed allocation the calling test still
    // runs on, with the failure recorded.
    ASSERT_TRUE(Engine.Panorama.Allocate(width, height, kWorkSpareRows, 1));
    Engine.PanoramaWidth = width;
    Engine.PanoramaHeight = height;
    // Xorshift generator: the state must not start at zero, or it would stay zero. Its period is
    // 2^32 - 1, so no value repeats within a panorama of these sizes.
    uint32_t s = 12345;
    for (int row = 1; row <= height + kWorkSpareRows; ++row) {
      for (int col = 1; col <= width; ++col) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // One fixed value marks the spare rows, so a writer that runs past the panorama's height
        // produces bytes that differ from the expected ones.
        Engine.Panorama.At(col, row) = row <= height ? s : 0xDEADBEEF;
      }
    }
  }

  // The height comes from Engine.PanoramaHeight and not from the buffer, which leaves the spare
  // rows out. The single range relies on rows lying back to back, four bytes a cell.
  Bytes PanoramaBytes() const {
    const uint8_t* first = reinterpret_cast<const uint8_t*>(Engine.Panorama.FirstPixel());
    return Bytes(first,
                 first + 4 * static_cast<size_t>(Engine.Panorama.Width()) * Engine.PanoramaHeight);
  }

  SaveHost host;  // installed, engine state reset
  test::ScratchFolder folder;

 private:
  SettingsRecord savedSettings_;
};

TEST_F(PanoramaSave, BmpHoldsTheRowsBottomFirst) {
  MakePanorama(6, 4);
  const std::string file = folder.File("pano.bmp");
  EXPECT_EQ(SavePanoramaBmp(file), 1);
  const Bytes written = test::ReadWholeFile(file);
  const BmpHeader header = *BuildBmpHeader(6, 4);
  Bytes expected(header.bytes, header.bytes + kBmpHeaderBytes);
  const Bytes pixels = PanoramaBytes();
  // The cells follow the header in memory order, row 1 first, with no flip. No padding is due
  // either: 6 cells make 24 bytes, already the multiple of four that BMP rows need.
  expected.insert(expected.end(), pixels.begin(), pixels.end());
  EXPECT_EQ(written, expected);  // no spare rows
  EXPECT_EQ(host.calls, (std::vector<std::string>{"sound OK SOUND6"}));
  // The sound is played while the save still counts as busy; the flag drops to 0 only after that
  // call.
  EXPECT_EQ(host.busyAtCall, (std::vector<int32_t>{1}));
  EXPECT_EQ(Engine.BusyFlag, 0);
}

TEST_F(PanoramaSave, JpegQualityFollowsTheSettingsAtSaving) {
  MakePanorama(40, 20);
  // Indices 0, 1, 7 and 8 give 60 + 5 * index, for example 7 gives 95. Those outside that span
  // give 75, and the two int32 extremes would overflow if the sum were done before the range
  // check.
  struct Case {
    int32_t index;
    int32_t quality;
  } cases[] = {{7, 95}, {1, 65},  {8, 100},        {0, 60},
               {9, 75}, {-3, 75}, {INT32_MAX, 75}, {INT32_MIN, 75}};
  for (const Case& c : cases) {
    host.Clear();
    Settings.JpegQualityIndex = c.index;
    const std::string file = folder.File("pano.jpg");
    EXPECT_EQ(SavePanoramaJpeg(file), 1) << c.index;
    Bytes expected;
    // The same encoder makes the expected bytes, so equality proves the quality and the pixels
    // passed in, not that the result is a readable JPEG. The libjpeg decode after the loop covers
    // that, on the file left by the last case.
    ASSERT_TRUE(EncodeJpeg(Engine.Panorama.FirstPixel(), 40, 20, 32, c.quality, expected).Ok());
    EXPECT_EQ(test::ReadWholeFile(file), expected) << "index " << c.index;
    EXPECT_EQ(host.calls, (std::vector<std::string>{"sound OK SOUND6"}));
  }
  test::RgbPicture decoded;
  std::string error;
  ASSERT_TRUE(test::DecodeWithLibjpeg(test::ReadWholeFile(folder.File("pano.jpg")), decoded, error))
      << error;
  EXPECT_EQ(decoded.width, 40);
  EXPECT_EQ(decoded.height, 20);
  EXPECT_EQ(Engine.BusyFlag, 0);
}

TEST(SaveFrame, RowsOfTheTwoFisheyeFrame) {
  EXPECT_EQ(SaveFrameHeight(1900), 950);
  EXPECT_EQ(SaveFrameHeight(1909), 954);  // 954.5 to the even neighbour
  EXPECT_EQ(SaveFrameHeight(2308), 1154);
  // The source row is y * 950 / 1000 with ties to the even row: 10 gives 9.5 and becomes 10, 30
  // gives 28.5 and becomes 28, 950 gives 902.5 and becomes 902.
  struct Case {
    int32_t y, r;
  } cases[] = {{1, 1}, {2, 2}, {10, 10}, {11, 10}, {30, 28}, {950, 902}};
  for (const Case& c : cases)
    EXPECT_EQ(SaveFrameSourceRow(c.y, 950, 1000), c.r) << "row " << c.y;
}

// In the two-fisheye build both writers write the 2:1 frame: S = 1000 gives a panorama of
// 1900 x 1000 and a file of 1900 x 950 whose row y is panorama row round(0.95 y).
TEST_F(PanoramaSave, TwoFisheyeBuildWritesTheSaveFrame) {
  const test::BuildForTest two(2);
  MakePanorama(1900, 1000);
  const std::string bmp = folder.File("pano.bmp");
  EXPECT_EQ(SavePanoramaBmp(bmp), 1);
  const Bytes written = test::ReadWholeFile(bmp);
  const BmpHeader header = *BuildBmpHeader(1900, 950);
  // The size has to be right before going on, because the comparisons below index into the bytes
  // without bounds checks.
  ASSERT_EQ(written.size(), kBmpHeaderBytes + size_t{4} * 1900 * 950);
  EXPECT_TRUE(std::equal(header.bytes, header.bytes + kBmpHeaderBytes, written.begin()));
  auto frameRow = [&](int y) {
    const auto first = written.begin() + kBmpHeaderBytes + size_t{4} * 1900 * (y - 1);
    return Bytes(first, first + 4 * 1900);
  };
  auto panoramaRow = [](int r) {
    const auto* first = reinterpret_cast<const uint8_t*>(Engine.Panorama.Row(r));
    return Bytes(first, first + 4 * 1900);
  };
  for (int y = 1; y <= 950; ++y)
    ASSERT_EQ(frameRow(y), panoramaRow(SaveFrameSourceRow(y, 950, 1000))) << "row " << y;
  // The loop takes its row numbers from SaveFrameSourceRow itself; these two fixed pairs hold the
  // result even if that function changes.
  EXPECT_EQ(frameRow(10), panoramaRow(10));
  EXPECT_EQ(frameRow(950), panoramaRow(902));

  const std::string jpeg = folder.File("pano.jpg");
  EXPECT_EQ(SavePanoramaJpeg(jpeg), 1);
  test::RgbPicture decoded;
  std::string error;
  ASSERT_TRUE(test::DecodeWithLibjpeg(test::ReadWholeFile(jpeg), decoded, error)) << error;
  // Only the size is compared, since JPEG is lossy and would not give the noise back exactly.
  EXPECT_EQ(decoded.width, 1900);
  EXPECT_EQ(decoded.height, 950);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"sound OK SOUND6", "sound OK SOUND6"}));
  EXPECT_EQ(Engine.BusyFlag, 0);
}

using Writer = int (*)(const std::string&);
struct NamedWriter {
  const char* name;
  Writer save;
};
const NamedWriter kWriters[] = {{"jpeg", SavePanoramaJpeg}, {"bmp", SavePanoramaBmp}};

// A failure comes back as 0 and as a message naming the file, with no sound.
void ExpectReportedFailure(const SaveHost& host, const std::string& file, const char* writer) {
  // Expects the record of a single save, so callers that loop must clear host.calls and busyAtCall
  // first. The count is asserted because calls[0] is read next.
  ASSERT_EQ(host.calls.size(), 1u) << writer;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(host.calls[0].rfind("message Panorama not saved: ", 0), 0u) << host.calls[0];
  EXPECT_NE(host.calls[0].find(file), std::string::npos) << host.calls[0];
  EXPECT_FALSE(host.HasPrefix("sound")) << writer;
  EXPECT_EQ(host.busyAtCall, (std::vector<int32_t>{1})) << writer;
  EXPECT_EQ(Engine.BusyFlag, 0) << writer;
}

TEST_F(PanoramaSave, UnwritableFolderIsReported) {
  MakePanorama(16, 8);
  // A path below a regular file cannot be opened whatever rights the user has, so this fails even
  // for root.
  std::ofstream(folder.File("plain")) << "a file, not a folder";
  const std::string file = folder.File("plain/pano.out");
  for (const NamedWriter& w : kWriters) {
    host.Clear();
    host.busyAtCall.clear();
    EXPECT_EQ(w.save(file), 0) << w.name;
    ExpectReportedFailure(host, file, w.name);
  }
}

// A named pipe or a link to a device under the chosen name is not replaced by the
// panorama: the user is told what it is.
TEST_F(PanoramaSave, APipeOrADeviceUnderTheNameIsLeftAndReported) {
  MakePanorama(16, 8);
  const std::string pipe = folder.File("pipe.out"), device = folder.File("null.out");
  // Nothing reads this pipe, so a plain blocking open for writing would wait forever instead of
  // failing.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const std::string special = test::LinkToSpecialFile(device);
  // The link's target may be either kind, so the expected wording is taken from what the helper
  // returned.
  const std::string kind =
      std::filesystem::is_character_file(special) ? "a character device" : "a named pipe";
  for (const NamedWriter& w : kWriters) {
    for (const auto& [file, cause] :
         {std::pair<std::string, std::string>{pipe, "is a named pipe, not a file"},
          std::pair<std::string, std::string>{device, kind + ", not a file"}}) {
      host.Clear();
      host.busyAtCall.clear();
      EXPECT_EQ(w.save(file), 0) << w.name;
      ExpectReportedFailure(host, file, w.name);
      EXPECT_NE(host.calls[0].find(cause), std::string::npos) << host.calls[0];
    }
  }
  // A file renamed over either name would replace the pipe or the link itself, so both are checked
  // for still being what they were.
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(std::filesystem::read_symlink(device), special);
}

// MakePanorama is deliberately not called: the fixture's host has reset the engine state, so no
// picture exists.
TEST_F(PanoramaSave, NoPanoramaIsReported) {
  for (const NamedWriter& w : kWriters) {
    host.Clear();
    host.busyAtCall.clear();
    const std::string file = folder.File("pano.out");
    EXPECT_EQ(w.save(file), 0) << w.name;
    ExpectReportedFailure(host, file, w.name);
    EXPECT_NE(host.calls[0].find("There is no panorama to save."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

// JPEG stores each side in 16 bits, so 65536 is the first width that cannot be written. BMP has
// 32-bit sides and takes the same panorama.
TEST_F(PanoramaSave, JpegRefusesSidesAbove65535) {
  ASSERT_TRUE(Engine.Panorama.Allocate(65536, 1, 0, 1));
  Engine.PanoramaWidth = 65536;
  Engine.PanoramaHeight = 1;
  const std::string jpeg = folder.File("wide.jpg");
  EXPECT_EQ(SavePanoramaJpeg(jpeg), 0);
  ExpectReportedFailure(host, jpeg, "jpeg");
  EXPECT_NE(host.calls[0].find("65536 x 1"), std::string::npos) << host.calls[0];
  EXPECT_FALSE(std::filesystem::exists(jpeg));
  EXPECT_EQ(SavePanoramaBmp(folder.File("wide.bmp")), 1);
}

// Writing stops with EFBIG beyond the file-size limit, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error. It must
    // be ignored before the limit is set.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    // The limit is lifted before the old handler returns, so no write can meet the limit with the
    // default action in force.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_;
  void (*oldHandler_)(int);
};

TEST_F(PanoramaSave, FailedWriteLeavesTheOldFileAsItWas) {
  MakePanorama(64, 64);  // noise: both files are well above 4 KiB
  for (const NamedWriter& w : kWriters) {
    host.Clear();
    host.busyAtCall.clear();
    const std::string file = folder.File(std::string("pano.") + w.name);
    std::ofstream(file) << "the good file saved before";
    {
      // The limit holds for the whole process, so it is confined to the save. The BMP needs 64 *
      // 64 * 4 = 16384 bytes of pixels and breaks off partway.
      const FileSizeLimit limit(4096);
      EXPECT_EQ(w.save(file), 0) << w.name;
    }
    ExpectReportedFailure(host, file, w.name);
    const Bytes old = test::ReadWholeFile(file);
    EXPECT_EQ(std::string(old.begin(), old.end()), "the good file saved before") << w.name;
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // the two old files, no temporary file left
}

}  // namespace
}  // namespace qvx
