#include "base/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace qvx {
namespace {

// Thread starts still allowed before a start fails on purpose; -1 for no limit (tests).
std::atomic<int> thread_starts_left{-1};

std::thread StartThread(std::function<void()> body) {
  int left = thread_starts_left.load();
  while (left >= 0) {
    if (left == 0) throw std::system_error(EAGAIN, std::generic_category(), "thread start");
    if (thread_starts_left.compare_exchange_weak(left, left - 1)) break;
  }
  return std::thread(std::move(body));
}

// A fixed pool of workers that wait for a job: one job runs at a time, and every worker
// takes bands of it from a shared counter until none is left.
class WorkerPool {
 public:
  ~WorkerPool() { Stop(); }

  // Starts up to `threads` workers. When the system refuses a thread (a process or
  // address-space limit), the pool keeps the workers it has, down to none: the calling
  // thread then takes every band, and the results are the same.
  void Resize(int threads) {
    Stop();
    stopping_ = false;
    requested_ = threads;
    try {
      for (int i = 0; i < threads; ++i)
        workers_.push_back(StartThread([this] { WorkerLoop(); }));
    } catch (const std::system_error&) {
    }
  }

  // The number of workers asked for at the last Resize, and the number running.
  int Requested() const { return requested_; }
  int Threads() const { return static_cast<int>(workers_.size()); }

  void Run(int bands, const std::function<void(int)>& band) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &band;
    band_count_ = bands;
    next_band_ = 0;
    bands_done_ = 0;
    ++generation_;
    wake_.notify_all();
    lock.unlock();
    TakeBands();
    lock.lock();
    done_.wait(lock, [this] { return bands_done_ == band_count_; });
    job_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      wake_.notify_all();
    }
    for (auto& t : workers_)
      t.join();
    workers_.clear();
  }

  void WorkerLoop() {
    inside_band = true;
    unsigned seen = 0;
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      lock.unlock();
      TakeBands();
    }
  }

  void TakeBands() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (job_ == nullptr || next_band_ >= band_count_) return;
      const int band = next_band_++;
      const auto* job = job_;
      lock.unlock();
      const bool was_inside = inside_band;
      inside_band = true;
      std::exception_ptr failure;
      try {
        (*job)(band);
      } catch (...) {
        failure = std::current_exception();
      }
      inside_band = was_inside;
      lock.lock();
      if (failure) {
        // The bands not yet taken are dropped; the job's caller gets the first failure.
        if (!failure_) failure_ = failure;
        bands_done_ += band_count_ - next_band_;
        next_band_ = band_count_;
      }
      if (++bands_done_ == band_count_) done_.notify_all();
    }
  }

 public:
  static thread_local bool inside_band;

 private:
  std::vector<std::thread> workers_;
  int requested_ = -1;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* job_ = nullptr;
  int band_count_ = 0;
  int next_band_ = 0;
  int bands_done_ = 0;
  unsigned generation_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

thread_local bool WorkerPool::inside_band = false;

// The processors this process may run on (an affinity mask or a container's CPU set
// narrows them below what the machine has); the machine's count when that is unknown.
int DefaultWorkerCount() {
  unsigned cores = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    cores = static_cast<unsigned>(CPU_COUNT(&allowed));
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
}

struct PoolState {
  int worker_count = DefaultWorkerCount();
  WorkerPool pool;
  std::mutex run_mutex;
};

PoolState& Pool() {
  static PoolState state;
  return state;
}

}  // namespace

int WorkerCount() {
  return Pool().worker_count;
}

void SetWorkerCount(int count) {
  PoolState& state = Pool();
  std::lock_guard<std::mutex> lock(state.run_mutex);
  state.worker_count = std::max(1, count);
  if (state.pool.Requested() >= 0) state.pool.Resize(state.worker_count - 1);
}

int RunningWorkerThreads() {
  PoolState& state = Pool();
  std::lock_guard<std::mutex> lock(state.run_mutex);
  return state.pool.Threads();
}

void LimitThreadStartsForTesting(int starts) {
  thread_starts_left = starts < 0 ? -1 : starts;
}

void ParallelBands(int count, const std::function<void(int, int)>& fn, int minItemsPerBand) {
  if (count <= 0) return;
  PoolState& state = Pool();
  const int per_band = std::max(1, minItemsPerBand);
  const int workers = state.worker_count;
  if (workers <= 1 || WorkerPool::inside_band || count <= per_band) {
    fn(0, count);
    return;
  }
  // A few bands per worker evens out rows of unequal cost.
  const int bands = std::min((count + per_band - 1) / per_band, workers * 4);
  std::lock_guard<std::mutex> lock(state.run_mutex);
  if (state.pool.Requested() != workers - 1) state.pool.Resize(workers - 1);
  state.pool.Run(bands, [&](int band) {
    const int begin = static_cast<int>(static_cast<long long>(count) * band / bands);
    const int end = static_cast<int>(static_cast<long long>(count) * (band + 1) / bands);
    if (begin < end) fn(begin, end);
  });
}

void ParallelCopy(const uint32_t* from, size_t count, uint32_t* to) {
  // Bands of 64 KiB: few enough for the pool, many enough to spread the copy.
  constexpr size_t kBandCells = size_t{1} << 14;
  const size_t bands = (count + kBandCells - 1) / kBandCells;
  ParallelBands(
      static_cast<int>(bands),
      [&](int begin, int end) {
        const size_t first = static_cast<size_t>(begin) * kBandCells;
        const size_t last = std::min(count, static_cast<size_t>(end) * kBandCells);
        std::memcpy(to + first, from + first, (last - first) * sizeof(uint32_t));
      },
      4);
}

}  // namespace qvx
