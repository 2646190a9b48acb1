/*
 * Checks how much memory the process may still take and which bound decides it. Most tests lay out
 * imitation proc and cgroup files below a scratch root and pass that root to the function, so the
 * results do not depend on the computer. The last test sets real process limits instead, each in a
 * forked child that reports through its exit status. Sizes are written in megabytes and turned
 * into bytes by the helpers.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace qvx::platform {
namespace {

constexpr int64_t kMB = int64_t{1} << 20;
// Version 1 has no word for "no limit": the kernel shows the largest signed 64-bit number rounded
// down to a 4096-byte page, 2^63 - 4096. It has to be read as no limit, not as a huge one. Version
// 2 writes "max".
const std::string kNoLimitV1 = "9223372036854771712";

using Files = std::vector<std::pair<std::string, std::string>>;

// Lays out `files` (path below the root, contents) in a fresh folder.
void Lay(const test::ScratchFolder& root, const Files& files) {
  for (const auto& [path, contents] : files) {
    const std::string full = root.Path() + "/" + path;
    // Folders that exist already are accepted, so the files of nested groups may come in any
    // order.
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full) << contents;
  }
}

// Bytes in decimal, as the kernel's files hold them: Mb(64) is "67108864".
std::string Mb(int64_t mb) {
  return std::to_string(mb * kMB);
}

std::string MountLine(const std::string& root, const std::string& point, bool v2) {
  // A line of mountinfo: the fourth field is the group shown at the top of the mount, the fifth
  // the mount point. The file system type follows the lone dash, and for version 1 the controller
  // stands among the last options.
  return "35 31 0:32 " + root + " " + point + " rw,relatime shared:9 - " +
         (v2 ? "cgroup2 cgroup2 rw" : "cgroup cgroup rw,memory") + "\n";
}

// A control group is a folder of the files the kernel shows for it.
Files V2Group(const std::string& folder, const std::string& max, int64_t currentMb,
              int64_t inactiveMb = 0) {
  // The usage counts the file cache too, which is why memory.stat is needed to take the inactive
  // part off. The active_file line must not be mistaken for it.
  return {{folder + "/memory.max", max + "\n"},
          {folder + "/memory.current", Mb(currentMb) + "\n"},
          {folder + "/memory.stat",
           "anon 1000\nactive_file 4096\ninactive_file " + Mb(inactiveMb) + "\n"}};
}
Files V1Group(const std::string& folder, const std::string& limit, int64_t usageMb,
              int64_t inactiveMb = 0) {
  // In version 1 the plain inactive_file leaves out the groups below, while the usage includes
  // them. Its value of 1 is there to show that the total_ line is the one read.
  return {
      {folder + "/memory.limit_in_bytes", limit + "\n"},
      {folder + "/memory.usage_in_bytes", Mb(usageMb) + "\n"},
      {folder + "/memory.stat", "inactive_file 1\ntotal_inactive_file " + Mb(inactiveMb) + "\n"}};
}

Files Join(std::initializer_list<Files> parts) {
  Files all;
  for (const Files& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The systems container runtimes and desktops lay out, and the room the smallest limit
// along the process's group path leaves.
TEST(ControlGroupMemory, SmallestLimitAlongThePathLessWhatIsInUse) {
  // Paths in the mount lines start with a slash as on a real system, while the files lie below the
  // scratch root, so the code under test has to put the root in front of each mount point.
  const std::string v1 = "sys/fs/cgroup/memory", v2 = "sys/fs/cgroup";
  const std::string v1Mount = MountLine("/", "/sys/fs/cgroup/memory", false);
  const std::string v2Mount = MountLine("/", "/sys/fs/cgroup", true);
  // The room of a group is its limit less its usage, with inactive cache added back: 1200 - (300 -
  // 100) = 1000 in the first case. Along a path the smallest room wins, not the smallest limit:
  // with 2000 - 1500 = 500 in the parent and 1200 - 100 = 1100 in the group itself, the answer is
  // 500. Usage above the limit, 1250 of 1200, gives 0 and not a negative number. In the case with
  // a blank, mountinfo writes it as the octal escape \040.
  struct Case {
    const char* what;
    Files files;
    int64_t roomMb;  // -1: no limit
  } cases[] = {
      {"v2, a limit on the own group; inactive file cache is not in use",
       Join({{{"proc/self/cgroup", "0::/user.slice/app\n"}, {"proc/self/mountinfo", v2Mount}},
             V2Group(v2 + "/user.slice", "max", 300),
             V2Group(v2 + "/user.slice/app", Mb(1200), 300, 100)}),
       1000},
      {"v2, the parent's limit is the smaller room",
       Join({{{"proc/self/cgroup", "0::/kubepods/pod1/c1\n"}, {"proc/self/mountinfo", v2Mount}},
             V2Group(v2 + "/kubepods", "max", 5000),
             V2Group(v2 + "/kubepods/pod1", Mb(1000), 900),
             V2Group(v2 + "/kubepods/pod1/c1", "max", 50)}),
       100},
      {"v2, \"max\" everywhere",
       Join({{{"proc/self/cgroup", "0::/a/b\n"}, {"proc/self/mountinfo", v2Mount}},
             V2Group(v2 + "/a", "max", 10),
             V2Group(v2 + "/a/b", "max", 10)}),
       -1},
      {"v2 in a cgroup namespace: the container's group is the mount's top",
       Join({{{"proc/self/cgroup", "0::/\n"}, {"proc/self/mountinfo", v2Mount}},
             V2Group(v2, Mb(1200), 200)}),
       1000},
      {"v1, memory.limit_in_bytes, no limit above it",
       Join({{{"proc/self/cgroup", "5:cpu,cpuacct:/docker/abc\n4:memory:/docker/abc\n0::/\n"},
              {"proc/self/mountinfo", v1Mount}},
             V1Group(v1, kNoLimitV1, 9000),
             V1Group(v1 + "/docker", kNoLimitV1, 2000),
             V1Group(v1 + "/docker/abc", Mb(1200), 300, 100)}),
       1000},
      {"v1, a container's own mount shows its group at the top",
       Join({{{"proc/self/cgroup", "4:memory:/docker/abc\n"},
              {"proc/self/mountinfo", MountLine("/docker/abc", "/sys/fs/cgroup/memory", false)}},
             V1Group(v1, Mb(1200), 1250)}),
       0},
      {"hybrid: v1 holds the memory limit, the unified mount has no memory files",
       Join({{{"proc/self/cgroup", "9:name=systemd:/\n4:memory:/sandbox/s1\n0::/\n"},
              {"proc/self/mountinfo", MountLine("/", "/sys/fs/cgroup/unified", true) + v1Mount}},
             V1Group(v1 + "/sandbox", Mb(2000), 1500),
             V1Group(v1 + "/sandbox/s1", Mb(1200), 100)}),
       500},
      {"hybrid: both hold limits, the smaller room counts",
       Join({{{"proc/self/cgroup", "4:memory:/s\n0::/s\n"},
              {"proc/self/mountinfo", MountLine("/", "/sys/fs/cgroup/unified", true) + v1Mount}},
             V1Group(v1 + "/s", Mb(1200), 100),
             V2Group(v2 + "/unified/s", Mb(800), 100)}),
       700},
      {"a mount point with a blank in its name",
       Join({{{"proc/self/cgroup", "0::/g\n"},
              {"proc/self/mountinfo", MountLine("/", "/cg\\040roups", true)}},
             V2Group("cg roups/g", Mb(64), 0)}),
       64},
      {"the hierarchy is not mounted", {{"proc/self/cgroup", "0::/g\n"}}, -1},
      {"no control groups at all", {}, -1},
  };
  for (const Case& c : cases) {
    // A new root for each case, so that no group file of an earlier one is found.
    const test::ScratchFolder root;
    Lay(root, c.files);
    // -1 is passed on unscaled, since "no limit" must stay distinct from 0, a group that is full.
    EXPECT_EQ(ControlGroupMemoryRoom(root.Path()), c.roomMb < 0 ? -1 : c.roomMb * kMB) << c.what;
  }
}

// What the room is reported against: the computer's memory or the group's limit,
// whichever leaves less.
TEST(AvailableMemory, NamesTheBoundThatLeavesTheLeast) {
  // The group leaves 1200 - 200 = 1000 MB both times; only the computer's free memory changes,
  // 4000 MB or 500 MB, and with it the bound that is named.
  for (const bool groupIsSmaller : {true, false}) {
    const test::ScratchFolder root;
    Lay(root,
        Join({{{"proc/meminfo", "MemTotal: 16000000 kB\nMemAvailable: " +
                                    std::to_string((groupIsSmaller ? 4000 : 500) * 1024) + " kB\n"},
               {"proc/self/cgroup", "0::/app\n"},
               {"proc/self/mountinfo", MountLine("/", "/sys/fs/cgroup", true)}},
              V2Group("sys/fs/cgroup/app", Mb(1200), 200)}));
    const MemoryRoom room = AvailableMemory(root.Path());
    if (groupIsSmaller) {
      EXPECT_EQ(room.bound, MemoryBound::ControlGroup);
      EXPECT_EQ(room.bytes, 1000 * kMB);
    } else {
      EXPECT_EQ(room.bound, MemoryBound::FreeMemory);
      EXPECT_EQ(room.bytes, 500 * kMB);
    }
  }
}

// The process's own limits, in a child so that they do not stay on the test process.
TEST(AvailableMemory, AddressSpaceAndDataLimitsAreNamed) {
  struct Case {
    int resource;
    MemoryBound bound;
  } cases[] = {{RLIMIT_AS, MemoryBound::AddressSpace}, {RLIMIT_DATA, MemoryBound::DataSize}};
  for (const Case& c : cases) {
    // An unprivileged process cannot raise a lowered hard limit again, so the limits are set where
    // they end with the child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // 300 MB beyond what the process holds now of each.
      std::ifstream statm("/proc/self/statm");
      // statm counts in pages: the first number is the whole address space and the sixth the data
      // with the stack. The four between are read only to get past them.
      int64_t total = 0, skip = 0, data = 0;
      statm >> total >> skip >> skip >> skip >> skip >> data;
      const int64_t held = (c.resource == RLIMIT_AS ? total : data) * sysconf(_SC_PAGESIZE);
      const rlimit limit{static_cast<rlim_t>(held + 300 * kMB),
                         static_cast<rlim_t>(held + 300 * kMB)};
      // Status 2 tells a limit that could not be set from a wrong answer, which is 1.
      if (setrlimit(c.resource, &limit) != 0) _exit(2);
      // Without a root the real system is read, so the computer and its control group must have
      // more than 300 MB free, or another bound would be named.
      const MemoryRoom room = AvailableMemory();
      // The process may take a little more between reading statm and this call, so up to 50 MB
      // less than the full 300 is accepted, but never more than 300.
      const bool near = room.bytes > 250 * kMB && room.bytes <= 300 * kMB;
      // A failed expectation in the child would not reach the parent's results, so the verdict
      // travels as the exit status. _exit also keeps the child from running the parent's exit
      // handlers or writing out its buffered output a second time.
      _exit(room.bound == c.bound && near ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal, for instance after running out of memory, has no exit status to
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "resource " << c.resource;
  }
}

}  // namespace
}  // namespace qvx::platform
