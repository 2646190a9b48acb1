// Row bands over every core.
//
// `ParallelBands(count, fn)` splits the items 0..count-1 into contiguous bands and runs
// fn(begin, end) for each band on a fixed pool of worker threads, the calling thread
// taking a band too; it returns when every band is done. Callers split work so that each
// item (normally a row) is computed exactly as it would be alone, so the result never
// depends on the number of workers. A call from inside a band runs serially. When the
// system refuses to start worker threads, the bands run on the threads that did start,
// down to the calling thread alone; nothing is thrown. A band that throws (a failed
// allocation) ends the call: the bands not yet begun are dropped, and once the others
// have ended the first exception is thrown again on the calling thread, as a serial run
// would throw it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qvx {

void ParallelBands(int count, const std::function<void(int begin, int end)>& fn,
                   int minItemsPerBand = 8);

// Copies `count` cells from `from` to `to` (which must not overlap) in bands over every
// core: a whole picture is copied at the speed of the machine's memory, not of one core.
void ParallelCopy(const uint32_t* from, size_t count, uint32_t* to);

// The number of threads that share the work (the calling thread included). Starts at the
// number of cores; tests set 1 to get the single-core reference result.
int WorkerCount();
void SetWorkerCount(int count);

// The worker threads running beside the calling thread (0 before the first parallel run
// or when none could be started).
int RunningWorkerThreads();

// For tests: after `starts` more thread starts, starting a worker fails as it does when
// the system refuses a thread (std::system_error). -1 lifts the limit. Takes effect at
// the next SetWorkerCount.
void LimitThreadStartsForTesting(int starts);

}  // namespace qvx
