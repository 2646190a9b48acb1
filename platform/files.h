// Files and folders as the program sees them.
//
// The program was made for a file system that ignores the case of names: a picture
// IMG_0001.JPG is found as img_0001.jpg, "*.jpg" lists it, and the settings file QVX.INI
// opens under any spelling. These functions give that behaviour on Linux: listings match
// patterns without regard to case and return lower-case names, and every function that
// takes a path resolves it component by component without regard to case (an exact
// match wins; among several spellings the first in byte order is taken).
//
// Paths are plain UTF-8 text with '/' separators. Folders come back without a trailing
// '/' (the root is "/"). Whole-file reads and writes open, work and close in one call;
// failures are reported through the result, never by an exception.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvx::platform {

// The folder of the running executable (/proc/self/exe).
std::string ProgramFolder();
// The process's current folder.
std::string CurrentFolder();

// `folder` + '/' + `name`, with exactly one '/' between them.
std::string JoinPath(std::string_view folder, std::string_view name);
// `path` without its trailing '/' ("/" stays the root).
std::string WithoutTrailingSlashes(std::string_view path);
// A folder as the dialogs show and keep it: without its trailing '/', then exactly one
// ("/" stays the root; an empty text becomes "/").
std::string WithOneTrailingSlash(std::string_view folder);

// Whether `name` matches `pattern` ('*' any run, '?' one character) without regard to case.
bool MatchPattern(std::string_view pattern, std::string_view name);

// An entry of a folder, spelled as the folder spells it, and what it is; a link counts as
// what it leads to.
struct FolderEntry {
  std::string name;
  bool folder = false;
  bool plain = false;  // a plain file
};
// The entries of `folder` but "." and "..", in the order the folder lists them. A folder
// that cannot be read gives an empty list.
std::vector<FolderEntry> ReadFolderEntries(const std::string& folder);

// The plain files of `folder` whose names match `pattern` ('*' any run, '?' one
// character) without regard to case, each name lower-cased, in the order the folder
// lists them; at most `limit` names. A missing folder gives an empty list.
std::vector<std::string> ListFiles(std::string_view folder, std::string_view pattern,
                                   size_t limit = SIZE_MAX);

// The path on disk that `path` names when case is ignored, or nothing when no such
// file or folder exists.
std::optional<std::string> ResolvePath(std::string_view path);

struct FileAttributes {
  bool exists = false;
  bool folder = false;
  bool hidden = false;  // the name starts with '.'
};
FileAttributes GetFileAttributes(std::string_view path);
bool FileExists(std::string_view path);  // a plain file, any case
// The size of the file in bytes, or -1 when it cannot be read.
int64_t FileSize(std::string_view path);

std::optional<std::vector<uint8_t>> ReadWholeFile(std::string_view path);
// The three writers below write plain files only: a name that stands for something else
// (a named pipe, a device, a folder) is left alone and gives false at once, never a wait
// for a reader.
// Replaces the file's content (created when missing). False when it cannot be written.
bool WriteWholeFile(std::string_view path, const void* data, size_t size);
// Writes `data` at the start of the file (created when missing) and keeps any bytes
// of a longer file beyond it.
bool WriteFileStart(std::string_view path, const void* data, size_t size);
bool AppendToFile(std::string_view path, const void* data, size_t size);
// Deletes a plain file; a missing file is no error.
bool DeleteFile(std::string_view path);

}  // namespace qvx::platform
