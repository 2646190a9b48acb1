// Writing a whole file so that it appears complete or not at all.
//
// The bytes go into a new file in the target's folder, which is flushed to disk and then
// renamed over the target. When any step fails the new file is removed and the target (if
// there was one) stays exactly as it was. The new file is also removed when SIGINT,
// SIGTERM or SIGHUP ends the program during the write, and a new file that an earlier,
// killed process left beside the same target is cleared by the next write of it. A target that is a
// symbolic link keeps the link: the file it points to is replaced. A replaced file keeps its
// permission bits.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qvx {

struct FileWriteResult {
  bool ok = true;
  std::string reason;  // on failure: what failed and why, for the user
};

// Writes the parts one after another as the file `path`.
FileWriteResult ReplaceFileContents(const std::string& path,
                                    std::span<const std::span<const uint8_t>> parts);

}  // namespace qvx
