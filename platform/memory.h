// The memory this process can still take: the physical memory the system has available,
// cut by any limit on the process (address space, data size, its control group).
#pragma once

#include <cstdint>

namespace qvx::platform {

// Bytes that new allocations can count on now, the smallest of: MemAvailable of
// /proc/meminfo, RLIMIT_AS and RLIMIT_DATA less what the process already holds of them,
// and the control group's memory.max less its memory.current. -1 when none is known.
int64_t AvailableMemoryBytes();

// For tests: AvailableMemoryBytes reports exactly `bytes`, whatever the machine has free;
// -1 goes back to measuring.
void SetAvailableMemoryForTesting(int64_t bytes);

}  // namespace qvx::platform
