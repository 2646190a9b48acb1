// The memory this process can still take: the physical memory the system has available,
// cut by any limit on the process (address space, data size, its control groups).
//
// The control groups are read the way container runtimes set them: cgroup v1 (the memory
// controller's hierarchy) and v2 (the unified one), both where a system mounts both. The
// process's group is found through /proc/self/cgroup and the mounts of /proc/self/mountinfo,
// and every group from it up to the top of the mount may hold a limit: the room is the
// smallest of (limit - in use) along that path. In use is the group's usage less its
// inactive file cache, which the kernel drops before it kills anything (what
// container runtimes report as the working set).
#pragma once

#include <cstdint>
#include <string>

namespace qvx::platform {

// What bounds the room: the first of them that leaves the least.
enum class MemoryBound {
  Unknown,       // nothing could be read
  FreeMemory,    // the computer's available memory (MemAvailable)
  AddressSpace,  // RLIMIT_AS, `ulimit -v`
  DataSize,      // RLIMIT_DATA, `ulimit -d`
  ControlGroup,  // a memory limit on the process's control group or one above it
};

// The limit that `bound` names, as the user is told of it ("the process's address space
// limit (ulimit -v)"); empty for the computer's free memory and for nothing known.
const char* MemoryBoundName(MemoryBound bound);

struct MemoryRoom {
  int64_t bytes = -1;  // -1 when nothing is known
  MemoryBound bound = MemoryBound::Unknown;
};

// Bytes that new allocations can count on now, and what sets that figure. `root` prefixes
// every file read (/proc/meminfo, /proc/self/cgroup, /proc/self/mountinfo and the control
// group files under the mounts it names), so tests can lay out a system of their own; the
// process's own limits (getrlimit, /proc/self/statm) are always the real ones.
MemoryRoom AvailableMemory(const std::string& root = "");

// The room under the memory limits of the process's control groups, read under `root`
// as above; -1 when no group of it has a limit.
int64_t ControlGroupMemoryRoom(const std::string& root = "");

// For tests: AvailableMemory reports exactly `bytes`, as what `bound` leaves (the
// computer's free memory unless told otherwise), whatever the machine has; -1 goes back to
// measuring.
void SetAvailableMemoryForTesting(int64_t bytes, MemoryBound bound = MemoryBound::FreeMemory);

}  // namespace qvx::platform
