#include "codecs/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "platform/termination.h"

namespace qvx {
namespace {

std::string ErrorText(int error) {
  return std::generic_category().message(error);
}

FileWriteResult Failure(const std::string& what, int error) {
  return {false, what + " (" + ErrorText(error) + ")."};
}

// The file that writing `path` changes: the target of a symbolic link, else `path` itself.
std::string ResolveTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

// What a file-system entry of `mode` is, for a message; empty for a regular file.
std::string KindOfEntry(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

// Why `target` (what `path` names, through its links) cannot be replaced by a file, or
// empty text when it is a regular file or does not exist.
std::string NotAFileReason(const std::string& path, const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return "";
  const std::string kind = KindOfEntry(st.st_mode);
  if (kind.empty()) return "";
  const std::string what = path == target ? "\"" + path + "\" is " + kind
                                          : "\"" + path + "\" leads to \"" + target + "\", " + kind;
  return what + ", not a file: it is left as it is and nothing was written.";
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Whether `text` is one to nine decimal digits (a pid, an attempt).
bool IsCount(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// This computer's name as temporary names carry it: letters, digits and '-' only.
std::string HostTag() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::string tag;
  for (const char* c = host; *c != 0 && tag.size() < 64; ++c)
    tag += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '-';
  return tag.empty() ? "localhost" : tag;
}

// The process whose temporary file `entry` is on the computer `host`, or 0 when `entry`
// is no temporary name of ours (".<name>.<pid>@<host>.<attempt>.tmp").
pid_t TemporaryOwner(std::string_view entry, const std::string& host) {
  constexpr std::string_view kSuffix = ".tmp";
  if (entry.size() <= kSuffix.size() || entry.front() != '.' || !entry.ends_with(kSuffix)) return 0;
  entry.remove_suffix(kSuffix.size());
  const size_t attemptDot = entry.rfind('.');
  if (attemptDot == std::string_view::npos || !IsCount(entry.substr(attemptDot + 1))) return 0;
  entry = entry.substr(0, attemptDot);
  const size_t ownerDot = entry.rfind('.');
  if (ownerDot == std::string_view::npos || ownerDot < 2) return 0;
  const std::string_view owner = entry.substr(ownerDot + 1);
  const size_t at = owner.find('@');
  if (at == std::string_view::npos || owner.substr(at + 1) != host ||
      !IsCount(owner.substr(0, at))) {
    return 0;
  }
  return static_cast<pid_t>(std::stol(std::string(owner.substr(0, at))));
}

// Removes the temporary files in `folder` that saves of processes no longer running on
// this computer left behind (killed in the middle of a save). Only regular files of this
// user with our temporary names go; those of running processes, this one included, stay.
void ClearStaleTemporaries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string host = HostTag();
  while (const dirent* entry = readdir(dir)) {
    const pid_t pid = TemporaryOwner(entry->d_name, host);
    if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + entry->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
      unlink(path.c_str());
  }
  closedir(dir);
}

}  // namespace

std::string TemporaryFileName(const std::string& name, int pid, int attempt) {
  // The name is cut so that the whole stays within the file system's 255 bytes.
  std::string temp = ".";
  temp.append(name, 0, 160).append(".").append(std::to_string(pid)).append("@");
  temp.append(HostTag()).append(".").append(std::to_string(attempt)).append(".tmp");
  return temp;
}

FileWriteResult ReplaceFileContents(const std::string& path,
                                    std::span<const std::span<const uint8_t>> parts) {
  const std::string target = ResolveTarget(path);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "./" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return {false, "\"" + path + "\" names a folder, not a file."};
  if (const std::string reason = NotAFileReason(path, target); !reason.empty())
    return {false, reason};

  // A hidden name beside the target, unused by anyone else (O_EXCL). It is registered for
  // removal before it exists, so that SIGINT, SIGTERM or SIGHUP never leave it behind.
  ClearStaleTemporaries(folder);
  std::string temp;
  int fd = -1;
  int token = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + TemporaryFileName(name, getpid(), attempt);
    token = platform::RegisterTemporaryFile(temp);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      platform::ForgetTemporaryFile(token);
      errno = error;
      if (error != EEXIST) break;
    }
  }
  if (fd < 0) return Failure("A file cannot be created in the folder \"" + folder + "\"", errno);

  const auto fail = [&](const std::string& what) {
    const int error = errno;
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    platform::ForgetTemporaryFile(token);
    return Failure(what, error);
  };

  struct stat old;
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      fchmod(fd, old.st_mode & 07777) != 0) {
    return fail("The permissions of \"" + target + "\" cannot be kept");
  }
  for (std::span<const uint8_t> part : parts) {
    if (!WriteAll(fd, part)) return fail("Writing \"" + target + "\" failed");
  }
  if (fsync(fd) != 0) return fail("Writing \"" + target + "\" failed");
  const int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail("Writing \"" + target + "\" failed");
  if (rename(temp.c_str(), target.c_str()) != 0) {
    return fail("\"" + target + "\" cannot be replaced");
  }
  platform::ForgetTemporaryFile(token);
  return {};
}

}  // namespace qvx
