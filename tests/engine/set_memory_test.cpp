#include "engine/set_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "base/pixel_image.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "tests/support/bmp_gif_writer.h"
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

}  // namespace
}  // namespace qvx
