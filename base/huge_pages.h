// Large blocks on 2 MiB pages.
//
// Large pictures are written once from end to end; with huge pages the kernel provides
// them with far fewer page faults. Only a hint: where the system refuses it, the pages
// come 4 KiB at a time as before. Blocks under two huge pages are left alone.
#pragma once

#include <cstddef>

namespace qvx {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

void AdviseHugePages(void* block, size_t bytes);

// A zero-filled block of `bytes` bytes, or nullptr; release it with FreeZeroedBlock and the
// same size. A block of two huge pages or more is mapped on its own, starts on a huge-page
// boundary and carries the hint; its pages come (zeroed by the system) when first touched,
// so the threads that first write a part of it take its page faults, and parts never
// written take no memory.
void* AllocateZeroedBlock(size_t bytes);
void FreeZeroedBlock(void* block, size_t bytes);
// Sets a block from AllocateZeroedBlock to zero again, in bands on every core; the pages of
// a large block that were never touched are left as they are (they read as zero and take
// no memory).
void ZeroTouchedPages(void* block, size_t bytes);

// An uninitialised block of at least `bytes` bytes, to be released with std::free, or
// nullptr. A block of two huge pages or more starts on a huge-page boundary, is rounded up
// to whole huge pages and carries the hint.
void* AllocateLargeBlock(size_t bytes);

}  // namespace qvx
