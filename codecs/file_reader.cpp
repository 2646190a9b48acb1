/*
 * The constructor keeps a descriptor only for a regular file; ReadAt zeroes the whole destination,
 * then copies in whatever part of the range the file holds.
 */
#include "codecs/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qvx {

ZeroPaddedFile::ZeroPaddedFile(const std::string& path) {
  // Without O_NONBLOCK, a pipe with no writer would stall here, before fstat can reject it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  length_ = info.st_size;
}

ZeroPaddedFile::~ZeroPaddedFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ZeroPaddedFile::ReadAt(int64_t position, void* dst, size_t count) {
  if (fd_ < 0) return false;
  if (count == 0) return true;
  auto* out = static_cast<uint8_t*>(dst);
  std::memset(out, 0, count);
  const int64_t end = position + static_cast<int64_t>(count);
  // Position -2, count 8, length 4: file bytes 0..3 land in out[2..5], the rest stay 0.
  int64_t from = std::max<int64_t>(position, 0);
  const int64_t to = std::min(end, length_);
  while (from < to) {
    const ssize_t got = ::pread(fd_, out + (from - position), static_cast<size_t>(to - from), from);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Earlier passes may already have filled part of dst.
      return false;
    }
    if (got == 0) break;  // the file shrank: the rest reads as 0
    from += got;
  }
  return true;
}

}  // namespace qvx
