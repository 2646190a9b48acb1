#include "platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>

namespace qvx::platform {
namespace {

std::atomic<int64_t> test_figure{-1};

// The first number of a file, or -1 (a missing file, "max").
int64_t FirstNumberOf(const std::string& path) {
  std::ifstream in(path);
  int64_t value = -1;
  if (!(in >> value)) return -1;
  return value;
}

int64_t MemAvailable() {
  std::ifstream in("/proc/meminfo");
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

int64_t ControlGroupRoom() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("0::", 0) != 0) continue;
    const std::string folder = "/sys/fs/cgroup" + line.substr(3);
    const int64_t max = FirstNumberOf(folder + "/memory.max");
    const int64_t current = FirstNumberOf(folder + "/memory.current");
    if (max < 0 || current < 0) return -1;
    return std::max<int64_t>(0, max - current);
  }
  return -1;
}

void Cut(int64_t& room, int64_t limit) {
  if (limit >= 0 && (room < 0 || limit < room)) room = limit;
}

void CutByLimit(int64_t& room, int resource, int64_t heldBytes) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  Cut(room, std::max<int64_t>(0, static_cast<int64_t>(limit.rlim_cur) - heldBytes));
}

}  // namespace

int64_t AvailableMemoryBytes() {
  if (const int64_t figure = test_figure.load(); figure >= 0) return figure;
  int64_t room = MemAvailable();
  const int64_t page = sysconf(_SC_PAGESIZE);
  int64_t totalPages = 0, dataPages = 0;
  ProcessPages(totalPages, dataPages);
  CutByLimit(room, RLIMIT_AS, totalPages * page);
  CutByLimit(room, RLIMIT_DATA, dataPages * page);
  Cut(room, ControlGroupRoom());
  return room;
}

void SetAvailableMemoryForTesting(int64_t bytes) {
  test_figure = bytes < 0 ? -1 : bytes;
}

}  // namespace qvx::platform
