// Preloaded (LD_PRELOAD) into a program under test: the flush of a file whose name ends in
// ".tmp" (a save's new file) never returns, so the save stays in the middle of writing
// until the program is ended. Every other flush goes to the system.
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

extern "C" int fsync(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t n = readlink(link, path, sizeof path);
  if (n > 4 && std::memcmp(path + n - 4, ".tmp", 4) == 0) {
    for (;;)
      pause();
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}
