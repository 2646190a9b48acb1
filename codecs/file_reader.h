// Reading picture files: positional reads in which every byte the file does not hold
// reads as 0. Only regular files are read; a directory, a device or
// a pipe counts as a file that cannot be read (and opening one never blocks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvx {

class ZeroPaddedFile {
 public:
  explicit ZeroPaddedFile(const std::string& path);
  ~ZeroPaddedFile();
  ZeroPaddedFile(const ZeroPaddedFile&) = delete;
  ZeroPaddedFile& operator=(const ZeroPaddedFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The file's length in bytes when it was opened.
  int64_t Length() const { return length_; }
  // Fills dst[0..count) with the bytes at position..position+count; positions before 0
  // or at or past the end read as 0. Returns false when the file fails to read.
  bool ReadAt(int64_t position, void* dst, size_t count);

 private:
  int fd_ = -1;
  int64_t length_ = 0;
};

}  // namespace qvx
