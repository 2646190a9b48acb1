// A fresh empty folder under the system's temporary folder, removed with everything in it
// when the object goes.
#pragma once

#include <string>

namespace qvx::test {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes `link` a symbolic link to a special file beside it (`link` + ".target"): a
// character device (a copy of the null device) where this user may make one, else a
// named pipe. Tests of writers that must leave such a file alone link to this one, never
// to the system's own devices, so that a writer that wrongly replaced it would harm
// nothing. Returns the target's path.
std::string LinkToSpecialFile(const std::string& link);

}  // namespace qvx::test
