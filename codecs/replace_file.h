// Writing a whole file so that it appears complete or not at all.
//
// The bytes go into a new file in the target's folder, which is flushed to disk and then
// renamed over the target. When any step fails the new file is removed and the target (if
// there was one) stays exactly as it was. The new file is also removed when SIGINT,
// SIGTERM or SIGHUP ends the program during the write; the new files that processes killed
// outright (SIGKILL, a power cut) left in a folder are cleared by the next write into that
// folder. A target that is a symbolic link keeps the link: the file it points to is
// replaced. A target that exists and is no regular file (a folder, a named pipe, a
// device, a socket, or a link to one) is refused before anything is written, and stays.
// A replaced file keeps its permission bits, but it is a new file: hard links to the old
// one and its owner are not kept.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qvx {

struct FileWriteResult {
  bool ok = true;
  std::string reason;  // on failure: what failed and why, for the user
};

// The hidden name of the new file that process `pid` writes for the target `name` (its
// attempt-th try): ".<name>.<pid>@<this computer>.<attempt>.tmp". A write removes such files
// of its folder whose process no longer runs on this computer, and no other file.
std::string TemporaryFileName(const std::string& name, int pid, int attempt);

// Writes the parts one after another as the file `path`.
FileWriteResult ReplaceFileContents(const std::string& path,
                                    std::span<const std::span<const uint8_t>> parts);

}  // namespace qvx
