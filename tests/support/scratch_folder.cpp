/*
 * Makes and removes a uniquely named temporary folder for a test, and links to a special file for
 * tests of writers.
 */
#include "tests/support/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qvx::test {

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qvx_test_XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so path_ can be taken from pattern only
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error code, a failed removal is ignored instead of throwing from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qvx::test

namespace qvx::test {

std::string LinkToSpecialFile(const std::string& link) {
  const std::string target = link + ".target";
  if (mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 &&
      mkfifo(target.c_str(), 0644) != 0)
    throw std::runtime_error("no special file could be made at " + target);
  std::filesystem::create_symlink(target, link);
  return target;
}

}  // namespace qvx::test
