#include "codecs/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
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

// Whether `text` is one or more decimal digits.
bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Removes the temporary files "<prefix><pid>.<attempt>.tmp" in `folder` that a process no
// longer running left behind (killed in the middle of a save). Those of running
// processes, this one included, are theirs and stay.
void ClearStaleTemporaries(const std::string& folder, const std::string& prefix) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const std::string suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string middle =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t dot = middle.find('.');
    if (dot == std::string::npos || !AllDigits(middle.substr(0, dot)) ||
        !AllDigits(middle.substr(dot + 1)) || dot > 9) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(middle.substr(0, dot)));
    if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    unlink((folder + name).c_str());
  }
  closedir(dir);
}

}  // namespace

FileWriteResult ReplaceFileContents(const std::string& path,
                                    std::span<const std::span<const uint8_t>> parts) {
  const std::string target = ResolveTarget(path);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return {false, "\"" + path + "\" names a folder, not a file."};

  // A hidden name beside the target, unused by anyone else (O_EXCL); the name is cut so that
  // the temporary name stays within the file system's limit. It is registered for removal
  // before it exists, so that SIGINT, SIGTERM or SIGHUP never leave it behind.
  std::string prefix = ".";
  prefix.append(name, 0, 200).append(".");
  ClearStaleTemporaries(folder, prefix);
  std::string temp;
  int fd = -1;
  int token = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + prefix + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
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
