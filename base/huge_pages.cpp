#include "base/huge_pages.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <cassert>
#include <mutex>
#include <vector>

#include "base/parallel.h"

namespace qvx {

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

// A large block's mapping: from a huge-page boundary, whole pages.
struct Mapping {
  uintptr_t begin;
  size_t size;
};

// The mappings handed out and those kept after release. Never destroyed: pictures held
// by static objects are released during exit.
struct BlockStore {
  std::mutex mutex;
  std::vector<Mapping> handedOut;
  std::vector<Mapping> kept;
  size_t keptBytes = 0;
};

BlockStore& Store() {
  static BlockStore* store = new BlockStore;
  return *store;
}

// At most this many released blocks are kept: a set's pictures, its work images and the
// writer's arrays.
constexpr size_t kMaxKept = 16;

size_t BytesBeforeBlock(uintptr_t begin, bool staggered) {
  return staggered ? Stagger(begin) : 0;
}

void GiveBack(BlockStore& store, size_t index) {
  const Mapping m = store.kept[index];
  munmap(reinterpret_cast<void*>(m.begin), m.size);
  store.keptBytes -= m.size;
  store.kept.erase(store.kept.begin() + static_cast<ptrdiff_t>(index));
}

size_t LargestKept(const BlockStore& store) {
  size_t largest = 0;
  for (size_t i = 1; i < store.kept.size(); ++i) {
    if (store.kept[i].size > store.kept[largest].size) largest = i;
  }
  return largest;
}

// A kept mapping for a block of `bytes` (the smallest that holds it and is at most twice
// what it needs), cut back to what the block needs and handed out; nullptr when none fits.
void* TakeKept(BlockStore& store, size_t bytes, bool staggered) {
  size_t best = store.kept.size();
  for (size_t i = 0; i < store.kept.size(); ++i) {
    const Mapping& m = store.kept[i];
    const size_t need = WholePages(bytes + BytesBeforeBlock(m.begin, staggered));
    if (m.size < need || m.size > 2 * need) continue;
    if (best == store.kept.size() || m.size < store.kept[best].size) best = i;
  }
  if (best == store.kept.size()) return nullptr;
  Mapping m = store.kept[best];
  store.kept.erase(store.kept.begin() + static_cast<ptrdiff_t>(best));
  store.keptBytes -= m.size;
  // What lies beyond the block's last page goes back to the system.
  const size_t need = WholePages(bytes + BytesBeforeBlock(m.begin, staggered));
  if (m.size > need) {
    munmap(reinterpret_cast<void*>(m.begin + need), m.size - need);
    m.size = need;
  }
  store.handedOut.push_back(m);
  return reinterpret_cast<void*>(m.begin + BytesBeforeBlock(m.begin, staggered));
}

// A fresh mapping for a block of `bytes`, after kept mappings of as many bytes have been
// given back.
void* MapFresh(BlockStore& store, size_t bytes, bool staggered) {
  size_t givenBack = 0;
  while (givenBack < bytes && !store.kept.empty()) {
    const size_t largest = LargestKept(store);
    givenBack += store.kept[largest].size;
    GiveBack(store, largest);
  }
  // Map one huge page more than needed, then give back what lies before the first huge-page
  // boundary and after the block.
  const size_t room = WholePages(bytes + (staggered ? (kStaggerCount - 1) * kStaggerStep : 0));
  void* mapping = mmap(nullptr, room + kHugePageBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const auto first = reinterpret_cast<uintptr_t>(mapping);
  const uintptr_t begin = (first + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const size_t size = WholePages(bytes + BytesBeforeBlock(begin, staggered));
  if (begin > first) munmap(mapping, begin - first);
  munmap(reinterpret_cast<void*>(begin + size), first + room + kHugePageBytes - (begin + size));
  madvise(reinterpret_cast<void*>(begin), size, MADV_HUGEPAGE);
  store.handedOut.push_back({begin, size});
  return reinterpret_cast<void*>(begin + BytesBeforeBlock(begin, staggered));
}

// A large block, kept or fresh; `fresh` tells which.
void* AllocateMapped(size_t bytes, bool staggered, bool& fresh) {
  BlockStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mutex);
  void* block = TakeKept(store, bytes, staggered);
  fresh = block == nullptr;
  return block != nullptr ? block : MapFresh(store, bytes, staggered);
}

// Releases a large block of the store: kept for reuse, or given back to the system at once.
// False when the block is not one of the store's.
bool ReleaseMapped(void* block, bool keep) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(block) & ~(kHugePageBytes - 1);
  BlockStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mutex);
  auto it = std::find_if(store.handedOut.begin(), store.handedOut.end(),
                         [begin](const Mapping& m) { return m.begin == begin; });
  if (it == store.handedOut.end()) return false;
  const Mapping m = *it;
  store.handedOut.erase(it);
  if (!keep) {
    munmap(reinterpret_cast<void*>(m.begin), m.size);
    return true;
  }
  store.kept.push_back(m);
  store.keptBytes += m.size;
  while (store.kept.size() > kMaxKept)
    GiveBack(store, 0);
  return true;
}

}  // namespace

void* AllocateZeroedBlock(size_t bytes) {
  if (!Mapped(bytes)) return std::calloc(bytes, 1);
  bool fresh = false;
  void* block = AllocateMapped(bytes, true, fresh);
  if (block != nullptr && !fresh) ZeroTouchedPages(block, bytes);
  return block;
}

void FreeZeroedBlock(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (!Mapped(bytes)) {
    std::free(block);
    return;
  }
  const bool released = ReleaseMapped(block, true);
  assert(released && "a large block is released once, with the size it was allocated at");
  (void)released;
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
  if (!Mapped(bytes)) return std::malloc(bytes);
  bool fresh = false;
  return AllocateMapped(bytes, false, fresh);
}

void FreeLargeBlock(void* block) {
  // A block of the store starts on its mapping's huge-page boundary; one from malloc never
  // lies in a mapping of the store.
  if (block != nullptr && !ReleaseMapped(block, false)) std::free(block);
}

size_t KeptBlockBytes() {
  BlockStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mutex);
  return store.keptBytes;
}

void ReleaseKeptBlocks() {
  BlockStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mutex);
  while (!store.kept.empty())
    GiveBack(store, store.kept.size() - 1);
}

void GiveBackFreeMemory() {
  ReleaseKeptBlocks();
  malloc_trim(0);
}

}  // namespace qvx
