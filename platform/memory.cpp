#include "platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qvx::platform {
namespace {

std::atomic<int64_t> test_figure{-1};
std::atomic<MemoryBound> test_bound{MemoryBound::FreeMemory};

// cgroup v1 writes "no limit" as the largest page count in bytes (9223372036854771712 with
// 4 KB pages); anything from 2^62 up is taken as none.
constexpr int64_t kNoLimit = int64_t{1} << 62;

// The first number of a file, or -1 (a missing file, "max").
int64_t FirstNumberOf(const std::string& path) {
  std::ifstream in(path);
  int64_t value = -1;
  if (!(in >> value)) return -1;
  return value;
}

// The value of the line "`key` N" of a file of such lines (memory.stat), or 0.
int64_t KeyedNumberOf(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string name;
  int64_t value = 0;
  while (in >> name >> value) {
    if (name == key) return value;
  }
  return 0;
}

int64_t MemAvailable(const std::string& root) {
  std::ifstream in(root + "/proc/meminfo");
  std::string key;
  int64_t kib = 0;
  std::string unit;
  while (in >> key >> kib) {
    std::getline(in, unit);
    if (key == "MemAvailable:") return kib * 1024;
  }
  return -1;
}

// Pages of the address space and of the data segment the process holds now.
void ProcessPages(int64_t& total, int64_t& data) {
  std::ifstream in("/proc/self/statm");
  int64_t resident = 0, shared = 0, text = 0, lib = 0;
  total = data = 0;
  in >> total >> resident >> shared >> text >> lib >> data;
}

// One control-group hierarchy that holds memory limits: v1's memory controller or v2.
struct Hierarchy {
  bool v2 = false;
  std::string groupPath;   // the process's group, from /proc/self/cgroup
  std::string mountRoot;   // the group the mount shows at its mount point
  std::string mountPoint;  // where it is mounted
};

// "memory" among the comma-separated names of `list`.
bool NamesMemory(const std::string& list) {
  std::stringstream names(list);
  std::string name;
  while (std::getline(names, name, ','))
    if (name == "memory") return true;
  return false;
}

// mountinfo writes blanks and a few other characters in paths as \ooo.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string digits = text.substr(i + 1, 3);
    if (text[i] == '\\' && digits.size() == 3 &&
        digits.find_first_not_of("01234567") == std::string::npos) {
      out += static_cast<char>(std::stoi(digits, nullptr, 8));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The hierarchies of /proc/self/cgroup that can hold memory limits (v2's "0::" line and
// v1's memory line), each with its mount from /proc/self/mountinfo; those not mounted
// are left out.
std::vector<Hierarchy> MemoryHierarchies(const std::string& root) {
  std::vector<Hierarchy> wanted;
  std::ifstream groups(root + "/proc/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string id = line.substr(0, first);
    const std::string controllers = line.substr(first + 1, second - first - 1);
    Hierarchy h;
    h.groupPath = line.substr(second + 1);
    if (id == "0" && controllers.empty()) {
      h.v2 = true;
    } else if (!NamesMemory(controllers)) {
      continue;
    }
    wanted.push_back(h);
  }

  std::vector<Hierarchy> found;
  std::ifstream mounts(root + "/proc/self/mountinfo");
  while (std::getline(mounts, line)) {
    // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
    std::stringstream fields(line);
    std::string id, parent, device, mountRoot, mountPoint, field, type, source, options;
    fields >> id >> parent >> device >> mountRoot >> mountPoint;
    while (fields >> field && field != "-") {
    }
    fields >> type >> source >> options;
    const bool v2 = type == "cgroup2";
    if (!v2 && !(type == "cgroup" && NamesMemory(options))) continue;
    for (Hierarchy& h : wanted) {
      if (h.v2 != v2 || !h.mountPoint.empty()) continue;
      h.mountRoot = Unescape(mountRoot);
      h.mountPoint = Unescape(mountPoint);
      found.push_back(h);
    }
  }
  return found;
}

// Whether `path` is `prefix` or lies below it.
bool IsWithin(const std::string& path, const std::string& prefix) {
  if (prefix == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, prefix.size(), prefix) == 0 &&
         (path.size() == prefix.size() || path[prefix.size()] == '/');
}

// The smallest (limit - in use) of the groups from the process's own up to the top of
// the mount, or -1 when none of them has a limit.
int64_t HierarchyRoom(const std::string& root, const Hierarchy& h) {
  const std::string top = root + (h.mountPoint == "/" ? "" : h.mountPoint);
  // The groups below the mount's root are folders under the mount point; a group the mount
  // does not show (outside its root) leaves the mount point's own group.
  std::string below;
  if (IsWithin(h.groupPath, h.mountRoot))
    below = h.mountRoot == "/" ? h.groupPath : h.groupPath.substr(h.mountRoot.size());
  if (below == "/") below.clear();
  const std::string limitFile = h.v2 ? "/memory.max" : "/memory.limit_in_bytes";
  const std::string usageFile = h.v2 ? "/memory.current" : "/memory.usage_in_bytes";
  const std::string cacheKey = h.v2 ? "inactive_file" : "total_inactive_file";
  int64_t room = -1;
  while (true) {
    const std::string folder = top + below;
    const int64_t limit = FirstNumberOf(folder + limitFile);
    if (limit >= 0 && limit < kNoLimit) {
      const int64_t usage = std::max<int64_t>(0, FirstNumberOf(folder + usageFile));
      const int64_t cache = KeyedNumberOf(folder + "/memory.stat", cacheKey);
      const int64_t inUse = std::max<int64_t>(0, usage - cache);
      const int64_t left = std::max<int64_t>(0, limit - inUse);
      if (room < 0 || left < room) room = left;
    }
    if (below.empty()) break;
    below.erase(below.rfind('/'));
  }
  return room;
}

void Cut(MemoryRoom& room, int64_t bytes, MemoryBound bound) {
  if (bytes >= 0 && (room.bytes < 0 || bytes < room.bytes)) room = {bytes, bound};
}

void CutByLimit(MemoryRoom& room, int resource, int64_t heldBytes, MemoryBound bound) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  Cut(room, std::max<int64_t>(0, static_cast<int64_t>(limit.rlim_cur) - heldBytes), bound);
}

}  // namespace

int64_t ControlGroupMemoryRoom(const std::string& root) {
  int64_t room = -1;
  for (const Hierarchy& h : MemoryHierarchies(root)) {
    const int64_t left = HierarchyRoom(root, h);
    if (left >= 0 && (room < 0 || left < room)) room = left;
  }
  return room;
}

const char* MemoryBoundName(MemoryBound bound) {
  switch (bound) {
    case MemoryBound::AddressSpace:
      return "the process's address space limit (ulimit -v)";
    case MemoryBound::DataSize:
      return "the process's data size limit (ulimit -d)";
    case MemoryBound::ControlGroup:
      return "the memory limit of its control group (container)";
    case MemoryBound::FreeMemory:
    case MemoryBound::Unknown:
      break;
  }
  return "";
}

MemoryRoom AvailableMemory(const std::string& root) {
  if (const int64_t figure = test_figure.load(); figure >= 0) return {figure, test_bound.load()};
  MemoryRoom room;
  Cut(room, MemAvailable(root), MemoryBound::FreeMemory);
  const int64_t page = sysconf(_SC_PAGESIZE);
  int64_t totalPages = 0, dataPages = 0;
  ProcessPages(totalPages, dataPages);
  CutByLimit(room, RLIMIT_AS, totalPages * page, MemoryBound::AddressSpace);
  CutByLimit(room, RLIMIT_DATA, dataPages * page, MemoryBound::DataSize);
  Cut(room, ControlGroupMemoryRoom(root), MemoryBound::ControlGroup);
  return room;
}

void SetAvailableMemoryForTesting(int64_t bytes, MemoryBound bound) {
  test_bound = bound;
  test_figure = bytes < 0 ? -1 : bytes;
}

}  // namespace qvx::platform
