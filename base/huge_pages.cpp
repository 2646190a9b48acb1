#include "base/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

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

void* AllocateLargeBlock(size_t bytes) {
  if (bytes < 2 * kHugePageBytes) return std::malloc(bytes);
  const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* block = std::aligned_alloc(kHugePageBytes, rounded);
  if (block != nullptr) AdviseHugePages(block, rounded);
  return block;
}

}  // namespace qvx
