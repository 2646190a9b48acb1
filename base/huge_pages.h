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

// An uninitialised block of at least `bytes` bytes, to be released with std::free, or
// nullptr. A block of two huge pages or more starts on a huge-page boundary, is rounded up
// to whole huge pages and carries the hint.
void* AllocateLargeBlock(size_t bytes);

}  // namespace qvx
