// libFuzzer harness: any bytes as a TIFF file through LoadTiffFile. Each input is written
// to one in-memory file, opened by the reader through its /proc/self/fd path.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codecs/decode.h"

namespace {

struct MemoryFile {
  int fd = memfd_create("qvx_tiff_fuzz", 0);
  std::string path = "/proc/self/fd/" + std::to_string(fd);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MemoryFile file;
  if (file.fd < 0 || ftruncate(file.fd, 0) != 0 ||
      pwrite(file.fd, data, size, 0) != static_cast<ssize_t>(size)) {
    std::abort();
  }
  qvx::LoadTiffFile(file.path);
  return 0;
}
