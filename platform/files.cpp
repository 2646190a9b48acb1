/*
 * Gives file access that ignores the case of names on a file system that does not. Paths pass
 * through ResolvePath, which goes down the components and asks FindEntry for the spelling on disk;
 * the query, read and delete functions then work on that result. The three writers share
 * WriteWithFlags and differ in their open flags alone, and WritablePath lets them also name a file
 * that is yet to be created. Listings take their entries from ReadFolderEntries, as FindEntry
 * does. Nothing is cached between calls, so each lookup sees the folder as it is then.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

namespace qvx::platform {
namespace {

// Changes A to Z only. The bytes of a multi-byte UTF-8 character are all 0x80 or above and pass
// through, so lowering never changes a text's length or breaks a character.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = LowerAscii(c);
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Lowering keeps the length, so names of different sizes cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace

// Greedy match that backtracks to the latest '*' only. With "*.jpg" and "a.b.jpg", the '.' first
// matches at index 1, 'j' then fails against 'b', and the star takes one more character at a time
// until ".jpg" matches from index 3.
bool MatchPattern(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, so that a '*' in the name itself does not use up the
    // pattern's star as an ordinary character.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // The star swallows one more character: the pattern goes back to just after it and the name
      // to one past the last attempt.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  // Stars left over match the empty rest, so "a*" matches "a".
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

namespace {

bool IsPlainFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of `folder` spelled like `name` without regard to case: the exact name when
// it exists, else the first such entry in byte order.
std::optional<std::string> FindEntry(const std::string& folder, std::string_view name) {
  std::string exact = JoinPath(folder, name);
  struct stat st;
  // Trying the exact name first spares the listing, and works in a folder that may be entered but
  // not read. lstat accepts a link whose target is gone; ResolvePath rejects that at its end.
  if (lstat(exact.c_str(), &st) == 0) return std::string(name);
  std::optional<std::string> best;
  for (FolderEntry& e : ReadFolderEntries(folder)) {
    if (SameIgnoringCase(e.name, name) && (!best || e.name < *best)) best = std::move(e.name);
  }
  return best;
}

std::string PathOrResolved(std::string_view path) {
  std::optional<std::string> resolved = ResolvePath(path);
  return resolved ? *resolved : std::string(path);
}

// The path to write to: the existing file under any spelling, else the path with its
// folder resolved and the name as given.
std::string WritablePath(std::string_view path) {
  // Reusing the spelling on disk keeps a write to QVX.INI from creating a second file beside
  // qvx.ini.
  if (std::optional<std::string> resolved = ResolvePath(path)) return *resolved;
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  std::string folder = slash == 0 ? "/" : PathOrResolved(path.substr(0, slash));
  return JoinPath(folder, path.substr(slash + 1));
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. With size
    // 0 it is not called and the result is true.
    ssize_t n = write(fd, p, size);
    if (n < 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Opened without blocking, so that a named pipe without a reader fails at once; whatever
// is opened that is not a plain file is closed unwritten.
bool WriteWithFlags(std::string_view path, int flags, const void* data, size_t size) {
  const int fd =
      open(WritablePath(path).c_str(), flags | O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st;
  // Checks the opened descriptor, not the path, so the answer holds for the very object about to
  // be written.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  bool ok = WriteAll(fd, data, size);
  // close comes first in the condition so that it also runs after a failed write; its own error
  // counts too, as it can report a write that failed late.
  return close(fd) == 0 && ok;
}

}  // namespace

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the text is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return CurrentFolder();
  std::string exe(buffer, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  // A folder of "pics/" and a name of "/a.jpg" give "pics/a.jpg"; an empty folder gives the name
  // alone, a relative path.
  std::string out = WithoutTrailingSlashes(folder);
  while (!name.empty() && name.front() == '/')
    name.remove_prefix(1);
  if (out.empty()) return std::string(name);
  if (out != "/") out += '/';
  out += name;
  return out;
}

std::string WithoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  return std::string(path);
}

std::string WithOneTrailingSlash(std::string_view folder) {
  const std::string trimmed = WithoutTrailingSlashes(folder);
  return trimmed == "/" ? trimmed : trimmed + "/";
}

std::vector<FolderEntry> ReadFolderEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return entries;
  while (const dirent* e = readdir(dir)) {
    FolderEntry entry{e->d_name};
    if (entry.name == "." || entry.name == "..") continue;
    // The folder says what most entries are; a link, or an entry of a file system that
    // does not say, is looked at.
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st;
      // A link that leads nowhere fails here and stays in the list with both flags false:
      // FindEntry can still see it, ListFiles passes it over.
      if (stat(JoinPath(folder, entry.name).c_str(), &st) == 0) {
        entry.folder = S_ISDIR(st.st_mode);
        entry.plain = S_ISREG(st.st_mode);
      }
    } else {
      entry.folder = e->d_type == DT_DIR;
      entry.plain = e->d_type == DT_REG;
    }
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  return entries;
}

std::vector<std::string> ListFiles(std::string_view folder, std::string_view pattern,
                                   size_t limit) {
  std::vector<std::string> names;
  for (const FolderEntry& e : ReadFolderEntries(PathOrResolved(folder.empty() ? "." : folder))) {
    if (names.size() >= limit) break;
    // The lowered name may not exist on disk as spelled, so it has to be opened through functions
    // that resolve it. A.JPG and a.jpg in one folder give "a.jpg" twice.
    if (e.plain && MatchPattern(pattern, e.name)) names.push_back(Lower(e.name));
  }
  return names;
}

std::optional<std::string> ResolvePath(std::string_view path) {
  if (path.empty()) return std::nullopt;
  // Walks the components from the first, keeping the spelling found on disk.
  std::string resolved = path.front() == '/' ? "/" : ".";
  size_t start = 0;
  // The bound includes path.size(), where a trailing '/' leaves an empty last part that is
  // skipped.
  while (start <= path.size()) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    // ".." is kept in the path for the system to follow, not cancelled against the part before it,
    // which could be a link to another place.
    std::optional<std::string> entry =
        part == ".." ? std::optional<std::string>("..") : FindEntry(resolved, part);
    if (!entry) return std::nullopt;
    std::string next = JoinPath(resolved, *entry);
    resolved.swap(next);
  }
  // Takes off the "./" that the walk's starting point added, so "IMG.JPG" gives "img.jpg"; a path
  // given with "./" keeps it.
  if (resolved.rfind("./", 0) == 0 && path.rfind("./", 0) != 0) resolved.erase(0, 2);
  struct stat st;
  if (stat(resolved.c_str(), &st) != 0) return std::nullopt;
  return resolved;
}

FileAttributes GetFileAttributes(std::string_view path) {
  FileAttributes attributes;
  std::optional<std::string> resolved = ResolvePath(path);
  struct stat st;
  if (!resolved || stat(resolved->c_str(), &st) != 0) return attributes;
  attributes.exists = true;
  attributes.folder = S_ISDIR(st.st_mode);
  size_t slash = resolved->rfind('/');
  std::string_view name = slash == std::string::npos
                              ? std::string_view(*resolved)
                              : std::string_view(*resolved).substr(slash + 1);
  // The root leaves an empty name, and "." and ".." are places rather than hidden names.
  attributes.hidden = !name.empty() && name.front() == '.' && name != "." && name != "..";
  return attributes;
}

bool FileExists(std::string_view path) {
  std::optional<std::string> resolved = ResolvePath(path);
  return resolved && IsPlainFile(*resolved);
}

int64_t FileSize(std::string_view path) {
  std::optional<std::string> resolved = ResolvePath(path);
  struct stat st;
  if (!resolved || stat(resolved->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(std::string_view path) {
  std::optional<std::string> resolved = ResolvePath(path);
  // Checked before opening, since a blocking open of a named pipe would wait for a writer.
  if (!resolved || !IsPlainFile(*resolved)) return std::nullopt;
  int fd = open(resolved->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  close(fd);
  // Zero is the end of the file and a negative value an error; after an error the bytes read so
  // far are dropped. An empty file gives an empty vector, not nullopt.
  if (n < 0) return std::nullopt;
  return bytes;
}

// O_TRUNC drops the old content at open, so after a false result the file may already be emptied
// or partly written.
bool WriteWholeFile(std::string_view path, const void* data, size_t size) {
  return WriteWithFlags(path, O_TRUNC, data, size);
}

bool WriteFileStart(std::string_view path, const void* data, size_t size) {
  // Without O_TRUNC, 4 bytes written to a 10-byte file leave its last 6 in place.
  return WriteWithFlags(path, 0, data, size);
}

bool AppendToFile(std::string_view path, const void* data, size_t size) {
  return WriteWithFlags(path, O_APPEND, data, size);
}

bool DeleteFile(std::string_view path) {
  std::optional<std::string> resolved = ResolvePath(path);
  if (!resolved) return true;
  if (!IsPlainFile(*resolved)) return false;
  // unlink removes the name itself: for a link to a plain file the link goes and its target stays.
  return unlink(resolved->c_str()) == 0;
}

}  // namespace qvx::platform
