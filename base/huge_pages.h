// Large blocks on 2 MiB pages.
//
// Large pictures are written once from end to end; with huge pages the kernel provides
// them with far fewer page faults. Only a hint: where the system refuses it, the pages
// come 4 KiB at a time as before. Blocks under two huge pages are left alone.
#pragma once

#include <cstddef>

namespace qvx {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// Large blocks (two huge pages or more) are mappings of their own, on huge-page boundaries
// with the hint. A released large block is kept for the next large block that fits in it
// (no larger than twice what that block needs): fresh pages cost the kernel a zero fill and
// a fault each, and on a virtual machine often a fault of the host as well, while a kept
// block is already there. Keeping never raises the process's peak: before a fresh mapping
// is made, kept blocks of at least its size are given back first. Blocks under two huge
// pages come from malloc.

// A zero-filled block of `bytes` bytes, or nullptr; release it with FreeZeroedBlock and the
// same size. A fresh large block's pages come (zeroed by the system) when first touched,
// so the threads that first write a part of it take its page faults, and parts never
// written take no memory; a kept one is zeroed again where it was touched, on every core.
void* AllocateZeroedBlock(size_t bytes);
void FreeZeroedBlock(void* block, size_t bytes);
// Sets a block from AllocateZeroedBlock to zero again, in bands on every core; the pages of
// a large block that were never touched are left as they are (they read as zero and take
// no memory).
void ZeroTouchedPages(void* block, size_t bytes);

// An uninitialised block of at least `bytes` bytes, to be released with FreeLargeBlock, or
// nullptr. It may come from a kept block, but goes back to the system when released: such
// blocks serve a passing step (the JPEG writer's arrays), and what follows it takes memory
// that is not handed out here.
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block);

// Bytes of released large blocks kept for reuse: memory the process holds but can hand out
// again at once.
size_t KeptBlockBytes();

// Gives every kept block back to the system: the store is then as at program start, with
// only the blocks handed out and not yet released. For tests that count on what is kept.
void ReleaseKeptBlocks();

// Gives back to the system the memory this process holds free: every kept block, and what
// the C library keeps free at the top of its heap (it keeps it for its own later blocks,
// which mappings such as threads' stacks and large pictures cannot use). For a command
// that failed for memory, so that the process is again as small as before it and what
// follows (its message, the next command) finds the room.
void GiveBackFreeMemory();

}  // namespace qvx
