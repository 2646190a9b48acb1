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

// A mapped block does not start on its huge-page boundary but a stagger after it: a number
// of 33 cache lines taken from the boundary's address. Pictures of the same size then do not
// share their cache sets at the same coordinates, which a loop reading one and writing
// another would otherwise fight over. The stagger stays under one huge page, so the
// boundary is found again from the block.
constexpr size_t kStaggerStep = 33 * 64;
constexpr size_t kStaggerCount = 16;

size_t Stagger(uintptr_t boundary) {
  return (boundary / kHugePageBytes) % kStaggerCount * kStaggerStep;
}

}  // namespace

void* AllocateZeroedBlock(size_t bytes) {
  if (!Mapped(bytes)) return std::calloc(bytes, 1);
  // Map one huge page more than needed, then give back what lies before the first huge-page
  // boundary and after the block.
  const size_t room = WholePages(bytes + (kStaggerCount - 1) * kStaggerStep);
  void* mapping = mmap(nullptr, room + kHugePageBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const auto first = reinterpret_cast<uintptr_t>(mapping);
  const uintptr_t begin = (first + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const size_t size = WholePages(bytes + Stagger(begin));
  if (begin > first) munmap(mapping, begin - first);
  munmap(reinterpret_cast<void*>(begin + size), first + room + kHugePageBytes - (begin + size));
  madvise(reinterpret_cast<void*>(begin), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(begin + Stagger(begin));
}

void FreeZeroedBlock(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (!Mapped(bytes)) {
    std::free(block);
    return;
  }
  const uintptr_t begin = reinterpret_cast<uintptr_t>(block) & ~(kHugePageBytes - 1);
  munmap(reinterpret_cast<void*>(begin), WholePages(bytes + Stagger(begin)));
}

void ZeroTouchedPages(void* block, size_t bytes) {
  if (!Mapped(bytes)) {
    std::memset(block, 0, bytes);
    return;
  }
  // Whole chunks of pages from the page the block starts in; only the block's bytes in them
  // are zeroed.
  constexpr size_t kChunkPages = 64;  // 256 KiB
  constexpr size_t kChunkBytes = kChunkPages * kPageBytes;
  const uintptr_t blockBegin = reinterpret_cast<uintptr_t>(block);
  const uintptr_t blockEnd = blockBegin + bytes;
  const uintptr_t pagesBegin = blockBegin & ~(kPageBytes - 1);
  const size_t chunks = (blockEnd - pagesBegin + kChunkBytes - 1) / kChunkBytes;
  ParallelBands(static_cast<int>(chunks), [&](int begin, int end) {
    unsigned char resident[kChunkPages];
    for (size_t chunk = begin; chunk < static_cast<size_t>(end); ++chunk) {
      const uintptr_t start = pagesBegin + chunk * kChunkBytes;
      const size_t pages = std::min(kChunkBytes, blockEnd - start + kPageBytes - 1) / kPageBytes;
      const bool known = mincore(reinterpret_cast<void*>(start), pages * kPageBytes, resident) == 0;
      for (size_t page = 0; page < pages; ++page) {
        if (known && (resident[page] & 1) == 0) continue;
        const uintptr_t from = std::max(start + page * kPageBytes, blockBegin);
        const uintptr_t to = std::min(start + (page + 1) * kPageBytes, blockEnd);
        std::memset(reinterpret_cast<void*>(from), 0, to - from);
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
