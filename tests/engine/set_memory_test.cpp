#include "engine/set_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/huge_pages.h"
#include "base/parallel.h"
#include "base/pixel_image.h"
#include "engine/fisheye_load.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "tests/support/bmp_gif_writer.h"
#include "tests/support/libjpeg_encode.h"
#include "tests/support/recording_host.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tiff_writer.h"

namespace qvx {
namespace {

constexpr int64_t kMB = int64_t{1} << 20, kGB = int64_t{1} << 30;

// The refusal says what limits the set, with figures that read differently.
TEST(SetMemory, ShortfallNamesTheLimitWithFiguresThatDiffer) {
  using platform::MemoryBound;
  struct Case {
    int64_t needed, available;
    MemoryBound bound;
    const char* text;
  } cases[] = {
      {3 * kGB, 1229 * kMB, MemoryBound::ControlGroup,
       "the set needs about 3.0 GB; the memory limit of its control group (container) leaves "
       "1.2 GB"},
      {2765 * kMB, 2724 * kMB, MemoryBound::AddressSpace,
       "the set needs about 2.70 GB; the process's address space limit (ulimit -v) leaves "
       "2.66 GB"},
      {2765 * kMB, 2764 * kMB, MemoryBound::DataSize,
       "the set needs about 2.700 GB; the process's data size limit (ulimit -d) leaves "
       "2.699 GB"},
      {2765 * kMB, 2765 * kMB - 200 * 1024, MemoryBound::FreeMemory,
       "the set needs about 2765.0 MB; this computer has 2764.8 MB available"},
      {600 * kMB, 400 * kMB, MemoryBound::FreeMemory,
       "the set needs about 600.0 MB; this computer has 400.0 MB available"},
      {5 * kMB + 1, 5 * kMB, MemoryBound::FreeMemory,
       "the set needs about 5242881 bytes; this computer has 5242880 bytes available"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MemoryShortfallText(c.needed, c.available, c.bound), c.text);
}

// A set of three 8000 x 6000 shots under `ulimit -v` of about 1.2 GB: refused before any
// file is decoded, and the message blames the address space limit, not the computer.
TEST(SetMemory, ASetPastTheAddressSpaceLimitIsRefusedNamingTheLimit) {
  const test::ScratchFolder folder;
  // GIF files whose logical screen claims 8000 x 6000, padded to a size a photograph of it
  // could have.
  PixelImage few;
  ASSERT_TRUE(few.Allocate(40, 30, 0, 0));
  std::vector<uint8_t> gif = test::GifBytes(few);
  gif[6] = 8000 & 255, gif[7] = 8000 >> 8, gif[8] = 6000 & 255, gif[9] = 6000 >> 8;
  gif.resize(2'000'000, 0);
  std::string names[3];
  for (int k = 0; k < 3; ++k) {
    names[k] = folder.File("big_000" + std::to_string(k + 1) + ".gif");
    ASSERT_TRUE(test::WriteFileBytes(names[k], gif));
  }
  const std::string report = folder.File("report.txt");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    test::RecordingHost host;
    Variant.FisheyeCount = 3;
    Settings = BuiltInSettings(folder.Path());
    for (int k = 0; k < 3; ++k)
      Engine.SetFileNames[k] = names[k];
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0;
    statm >> pages;
    const int64_t limit = pages * sysconf(_SC_PAGESIZE) + 1200 * kMB;
    const rlimit as{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(RLIMIT_AS, &as) != 0) _exit(2);
    const bool fits = SetFitsInMemory();
    {
      std::ofstream out(report);
      for (const std::string& call : host.calls)
        out << call << "\n";
    }
    _exit(fits ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  std::ifstream in(report);
  const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the set was taken:\n" << calls;
  EXPECT_NE(calls.find("measures 8000 x 6000 pixels: the set needs about"), std::string::npos)
      << calls << calls;
  EXPECT_NE(calls.find("address space limit (ulimit -v) leaves "), std::string::npos) << calls;
  EXPECT_EQ(calls.find("this computer has"), std::string::npos) << calls;
}

// Whichever step refuses a set for memory, the message names what limits the memory: the
// check before anything is decoded, or a decode or the work images when the memory runs
// out after the check let the set through. The check reads the test's figure under the
// named limit (the set's need, or a byte less); the shortage itself is real, an
// address-space limit that leaves `room` bytes beyond what the process holds while it
// loads (not with a sanitizer, whose own reservations such a limit breaks).
TEST(SetMemory, EveryRefusalForMemoryNamesTheLimitThatRefused) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit does not work under a sanitizer";
#endif
  using platform::MemoryBound;
  const test::ScratchFolder folder;
  std::string names[3];
  {
    PixelImage shot;
    ASSERT_TRUE(shot.Allocate(2000, 1500, 0, 0));
    for (int y = 0; y < 1500; ++y)
      for (int x = 0; x < 2000; ++x)
        shot.At(x, y) = static_cast<uint32_t>(x << 12 ^ y);
    const std::vector<uint8_t> jpeg = test::EncodeWithLibjpeg(shot.View());
    for (int k = 0; k < 3; ++k) {
      names[k] = folder.File("shot_000" + std::to_string(k + 1) + ".jpg");
      ASSERT_TRUE(test::WriteFileBytes(names[k], jpeg));
    }
  }
  const ClaimedSize sizes[3] = {{2000, 1500}, {2000, 1500}, {2000, 1500}};
  const int64_t needed = SetMemoryNeeded(sizes, false);
  // The worker threads start before the limit, as they do in the program long before a set,
  // and share one arena of the C library: which of them first asks it for memory would
  // otherwise decide whether an arena of 64 MB is reserved under the limit.
  mallopt(M_ARENA_MAX, 1);
  ParallelBands(8 * WorkerCount(), [](int, int) {});
  // What the message says up to the figure of what is left (kept blocks count as left).
  const struct {
    const char* step;
    int64_t figure;
    MemoryBound bound;
    int64_t room;  // -1: no limit
    bool workImagesTried;
    std::string words;
  } cases[] = {
      {"the check", needed - kMB, MemoryBound::DataSize, -1, false,
       "measures 2000 x 1500 pixels: the set needs about 176.4 MB; the process's data size "
       "limit (ulimit -d) leaves "},
      {"a decode", needed, MemoryBound::AddressSpace, 10 * kMB, false,
       "measures 2000 x 1500 pixels: the memory ran out while the set was loading; the "
       "process's address space limit (ulimit -v) leaves "},
      {"the work images", needed, MemoryBound::ControlGroup, 96 * kMB, true,
       "measures 2000 x 1500 pixels: the memory ran out while the set was loading; the "
       "memory limit of its control group (container) leaves "},
  };
  for (const auto& c : cases) {
    test::RecordingHost host;
    Variant.FisheyeCount = 3;
    Settings = BuiltInSettings(folder.Path());
    for (int k = 0; k < 3; ++k)
      Engine.SetFileNames[k] = names[k];
    ReleaseKeptBlocks();
    platform::SetAvailableMemoryForTesting(c.figure, c.bound);
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &unlimited), 0);
    if (c.room >= 0) {
      std::ifstream statm("/proc/self/statm");
      int64_t pages = 0;
      statm >> pages;
      rlimit tight = unlimited;
      tight.rlim_cur = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + c.room);
      ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    }
    const int loaded = LoadAndPositionFisheye(names[0]);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &unlimited), 0);
    platform::SetAvailableMemoryForTesting(-1);

    EXPECT_EQ(loaded, kLoadRefused) << c.step;
    std::vector<std::string> messages;
    for (const std::string& call : host.calls)
      if (call.rfind("message ", 0) == 0) messages.push_back(call);
    ASSERT_EQ(messages.size(), 1u) << c.step << testing::PrintToString(host.calls);
    const std::string told =
        "message Warning: The fisheye set cannot be loaded:\n\"" + names[0] + "\" " + c.words;
    EXPECT_EQ(messages[0].substr(0, told.size()), told) << c.step;
    EXPECT_EQ(messages[0].substr(messages[0].size() - 4), " MB.") << c.step;
    EXPECT_EQ(host.Count("reset colour sliders"), c.workImagesTried ? 1 : 0) << c.step;
  }
}

}  // namespace
}  // namespace qvx
