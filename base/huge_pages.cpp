#include "base/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <algorithm>

#include "base/parallel.h"

namespace qvx {

void AdviseHugePages(void* block, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  const auto first = reinterpret_cast<uintptr_t>(block);
  const uintptr_t begin = (first + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (first + bytes) & ~(kPage - 1);
  if (end > begin && end - begin >= 2 * kHugePageBytes) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
}

namespace {

constexpr size_t kPageBytes = 4096;

bool Mapped(size_t bytes) {
  return bytes >= 2 * kHugePageBytes;
}

// Whole pages: the last part under a huge page is not rounded up to one, so that writing
// its end does not bring in a whole huge page.
size_t WholePages(size_t bytes) {
  return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
}

}  // namespace

void* AllocateZeroedBlock(size_t bytes) {
  if (!Mapped(bytes)) return std::calloc(bytes, 1);
  // Map one huge page more than needed, then give back what lies before the first huge-page
  // boundary and after the block.
  const size_t size = WholePages(bytes);
  void* mapping = mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const auto first = reinterpret_cast<uintptr_t>(mapping);
  const uintptr_t begin = (first + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  if (begin > first) munmap(mapping, begin - first);
  const size_t tail = first + size + kHugePageBytes - (begin + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(begin + size), tail);
  void* block = reinterpret_cast<void*>(begin);
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void FreeZeroedBlock(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (!Mapped(bytes)) {
    std::free(block);
    return;
  }
  munmap(block, WholePages(bytes));
}

void ZeroTouchedPages(void* block, size_t bytes) {
  if (!Mapped(bytes)) {
    std::memset(block, 0, bytes);
    return;
  }
  constexpr size_t kChunkPages = 64;  // 256 KiB
  constexpr size_t kChunkBytes = kChunkPages * kPageBytes;
  auto* const bytesAt = static_cast<unsigned char*>(block);
  const size_t chunks = (bytes + kChunkBytes - 1) / kChunkBytes;
  ParallelBands(static_cast<int>(chunks), [&](int begin, int end) {
    unsigned char resident[kChunkPages];
    for (size_t chunk = begin; chunk < static_cast<size_t>(end); ++chunk) {
      unsigned char* const start = bytesAt + chunk * kChunkBytes;
      const size_t length = std::min(kChunkBytes, bytes - chunk * kChunkBytes);
      const size_t pages = (length + kPageBytes - 1) / kPageBytes;
      if (mincore(start, pages * kPageBytes, resident) != 0) {
        std::memset(start, 0, length);
        continue;
      }
      for (size_t page = 0; page < pages; ++page) {
        if ((resident[page] & 1) == 0) continue;
        const size_t offset = page * kPageBytes;
        std::memset(start + offset, 0, std::min(kPageBytes, length - offset));
      }
    }
  });
}

void* AllocateLargeBlock(size_t bytes) {
  if (bytes < 2 * kHugePageBytes) return std::malloc(bytes);
  const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* block = std::aligned_alloc(kHugePageBytes, rounded);
  if (block != nullptr) AdviseHugePages(block, rounded);
  return block;
}

}  // namespace qvx
