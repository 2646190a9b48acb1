// A hint that a large block be backed by 2 MiB pages.
//
// Large pictures are written once from end to end; with huge pages the kernel provides
// them with far fewer page faults. Only a hint: where the system refuses it, the pages
// come 4 KiB at a time as before. Blocks under two huge pages are left alone.
#pragma once

#include <cstddef>

namespace qvx {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

void AdviseHugePages(void* block, size_t bytes);

}  // namespace qvx
