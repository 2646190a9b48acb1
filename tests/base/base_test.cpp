#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "base/constants.h"
#include "base/huge_pages.h"
#include "base/parallel.h"
#include "base/pixel_image.h"
#include "base/rounding.h"

namespace qvx {
namespace {

TEST(RoundToInt, NearestWithHalvesToEven) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {{0.5, 0},   {1.5, 2},          {2.5, 2},          {-0.5, 0},
               {-1.5, -2}, {61.5, 62},        {186.5, 186},      {0.49999, 0},
               {-2.6, -3}, {1e10, INT32_MIN}, {-1e10, INT32_MIN}};
  for (const Case& c : cases)
    EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
  EXPECT_EQ(RoundToInt(std::nan("")), INT32_MIN);
  EXPECT_EQ(RoundToInt(2147483647.0), 2147483647);
  EXPECT_EQ(RoundToInt(265.5f), 266);
}

// The one-instruction conversions of floats and doubles equal the extended-precision
// reference for every kind of value, out-of-range and NaN included.
TEST(RoundToInt, FloatAndDoubleEqualTheExtendedReference) {
  const double specials[] = {0.5,
                             1.5,
                             2.5,
                             -0.5,
                             -2.5,
                             255.5,
                             8388607.5,
                             2147483520.0,
                             2147483647.5,
                             2147483648.0,
                             -2147483648.0,
                             -2147483648.5,
                             -2147483904.0,
                             1e30,
                             -1e30,
                             0.49999997,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
  for (double v : specials) {
    EXPECT_EQ(RoundToInt(v), RoundToInt(static_cast<long double>(v))) << v;
    const float f = static_cast<float>(v);
    EXPECT_EQ(RoundToInt(f), RoundToInt(static_cast<long double>(f))) << f;
  }
  for (float v = -300.0f; v < 300.0f; v += 0.125f)
    ASSERT_EQ(RoundToInt(v), RoundToInt(static_cast<long double>(v))) << v;
}

TEST(Constants, FloatValuesAsTheProgramUsesThem) {
  EXPECT_EQ(static_cast<double>(kPiF), 3.1415927410125732);
  EXPECT_EQ(kTwoPiF, 6.2831854820251465);
  EXPECT_EQ(kHalfPi, 1.570796f);
  EXPECT_FLOAT_EQ(FloatFromBits(0x3B80807F), 0.0039215679f);
}

TEST(PixelImage, AllocatesZeroedWithLowerBoundAndSpareRows) {
  PixelImage img;
  ASSERT_TRUE(img.Allocate(3, 2, 100, 1));
  EXPECT_EQ(img.TotalRows(), 102);
  for (size_t i = 0; i < img.CellCount(); ++i)
    ASSERT_EQ(img.FirstPixel()[i], 0u);
  img.At(1, 1) = 7;
  img.At(3, 2) = 9;
  EXPECT_EQ(img.FirstPixel()[0], 7u);
  EXPECT_EQ(img.FirstPixel()[1 * 3 + 2], 9u);
  EXPECT_EQ(img.Row(2)[2], 9u);
  img.Clear();
  EXPECT_EQ(img.At(3, 2), 0u);
}

// Allocating again at the same cell count keeps the block; a large one (mapped on its own)
// is zeroed in bands on every core, page by page where it was touched. Either way every
// cell, spare rows included, is 0 afterwards.
TEST(PixelImage, AllocatingAgainZeroFillsWhetherTheBlockIsKeptOrNot) {
  struct Case {
    int width, height, spare;
  };
  const Case cases[] = {{6, 4, 2}, {4, 7, 2}, {5, 5, 0}, {1600, 800, 2}, {802, 1600, 0}};
  const int before = WorkerCount();
  for (int workers : {1, 4}) {
    SetWorkerCount(workers);
    PixelImage img;
    const uint32_t* previous = nullptr;
    size_t previousCells = 0;
    for (const Case& c : cases) {
      ASSERT_TRUE(img.Allocate(c.width, c.height, c.spare, 1));
      if (img.CellCount() == previousCells) {
        EXPECT_EQ(img.FirstPixel(), previous) << c.width << " x " << c.height;
      }
      for (size_t i = 0; i < img.CellCount(); ++i)
        ASSERT_EQ(img.FirstPixel()[i], 0u) << c.width << " x " << c.height << " cell " << i;
      std::fill_n(img.FirstPixel(), img.CellCount(), 0xDEADBEEFu);
      previous = img.FirstPixel();
      previousCells = img.CellCount();
    }
    img.Clear();
    for (size_t i = 0; i < img.CellCount(); ++i)
      ASSERT_EQ(img.FirstPixel()[i], 0u);
    // A fresh block with only a few pages written: the others were never brought in.
    PixelImage fresh;
    ASSERT_TRUE(fresh.Allocate(1600, 800, 2, 1));
    for (int row : {1, 333, 802})
      std::fill_n(fresh.Row(row), 1600, 0xDEADBEEFu);
    ASSERT_TRUE(fresh.Allocate(802, 1600, 0, 1));
    EXPECT_EQ(fresh.Width(), 802);
    for (size_t i = 0; i < fresh.CellCount(); ++i)
      ASSERT_EQ(fresh.FirstPixel()[i], 0u) << "cell " << i;
  }
  SetWorkerCount(before);
}

// A released large block is kept and handed out again, zeroed, for a block that fits in it
// (up to twice its need); the JPEG writer's arrays may take a kept block but go back to
// the system when released; a block that fits no kept one is mapped after kept blocks of
// its size have been given back, so keeping never adds to the process's peak. The store
// starts empty: a block kept by an earlier test would be given back for a fresh mapping.
TEST(LargeBlocks, ReleasedBlocksServeTheNextThatFitsAndNeverAddToThePeak) {
  constexpr size_t kMiB = size_t{1} << 20;
  ReleaseKeptBlocks();
  ASSERT_EQ(KeptBlockBytes(), 0u);
  auto page = [](const void* block) { return reinterpret_cast<uintptr_t>(block) >> 21; };
  // A written picture, released: kept.
  auto releasedPicture = [&] {
    auto* picture = static_cast<uint32_t*>(AllocateZeroedBlock(40 * kMiB));
    EXPECT_NE(picture, nullptr);
    std::fill_n(picture, 40 * kMiB / 4, 0xDEADBEEFu);
    FreeZeroedBlock(picture, 40 * kMiB);
    EXPECT_GE(KeptBlockBytes(), 40 * kMiB);
    return picture;
  };

  // A block that fits takes the kept one, zeroed where it was written.
  const uint32_t* picture = releasedPicture();
  auto* reused = static_cast<uint32_t*>(AllocateZeroedBlock(30 * kMiB));
  ASSERT_NE(reused, nullptr);
  EXPECT_EQ(page(reused), page(picture));
  EXPECT_EQ(KeptBlockBytes(), 0u);
  for (size_t i = 0; i < 30 * kMiB / 4; ++i)
    ASSERT_EQ(reused[i], 0u) << "cell " << i;
  FreeZeroedBlock(reused, 30 * kMiB);
  // The writer's array takes it too, and goes back to the system when released.
  void* coefficients = AllocateLargeBlock(24 * kMiB);
  EXPECT_EQ(page(coefficients), page(picture));
  FreeLargeBlock(coefficients);
  EXPECT_EQ(KeptBlockBytes(), 0u);

  // Larger than the kept block, or less than half of it: a fresh mapping, made after the
  // kept block went back.
  for (size_t size : {41 * kMiB, 8 * kMiB}) {
    releasedPicture();
    void* other = AllocateLargeBlock(size);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(KeptBlockBytes(), 0u) << size / kMiB << " MiB";
    FreeLargeBlock(other);
  }
  // Small blocks come from malloc and go back to it.
  void* tiny = AllocateLargeBlock(1000);
  ASSERT_NE(tiny, nullptr);
  FreeLargeBlock(tiny);
  EXPECT_EQ(KeptBlockBytes(), 0u);
}

TEST(PixelImage, RefusesImpossibleSizes) {
  PixelImage img;
  EXPECT_FALSE(img.Allocate(0, 5, 0, 0));
  EXPECT_FALSE(img.Allocate(5, -1, 0, 0));
  EXPECT_FALSE(img.Allocate(1 << 30, 1 << 30, 0, 0));
  EXPECT_TRUE(img.Empty());
  ASSERT_TRUE(img.Allocate(2, 2, 0, 0));
  EXPECT_FALSE(img.Allocate(2000000000, 2000000000, 5, 0));
  EXPECT_TRUE(img.Empty()) << "a failed allocation leaves no half-made image";
}

TEST(ParallelBands, CoversEveryItemOnceWhateverTheWorkerCount) {
  for (int workers : {1, 2, 3, 8}) {
    SetWorkerCount(workers);
    for (int count : {0, 1, 7, 100, 1001}) {
      std::vector<std::atomic<int>> seen(count);
      ParallelBands(
          count,
          [&](int b, int e) {
            for (int i = b; i < e; ++i)
              seen[i]++;
          },
          4);
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(seen[i].load(), 1) << workers << " " << count;
    }
  }
  SetWorkerCount(8);
  std::atomic<int> inner{0};
  ParallelBands(
      64,
      [&](int b, int e) {
        ParallelBands(
            10, [&](int b2, int e2) { inner += e2 - b2; }, 1);
      },
      1);
  EXPECT_GT(inner.load(), 0) << "a nested call runs serially instead of deadlocking";
}

// A band that runs out of memory on a worker thread does not end the program: the call
// throws on the calling thread, and the pool serves the next call whole.
TEST(ParallelBands, AFailedBandThrowsOnTheCallingThread) {
  SetWorkerCount(4);
  const std::thread::id caller = std::this_thread::get_id();
  for (const bool onWorker : {false, true}) {
    // Bands fail on the calling thread, or on the workers alone; every band waits a
    // little, so that the workers take some.
    int failures = 0;
    for (int attempt = 0; attempt < 50 && failures == 0; ++attempt) {
      try {
        ParallelBands(
            64,
            [&](int, int) {
              const bool isCaller = std::this_thread::get_id() == caller;
              if (isCaller != onWorker) throw std::bad_alloc();
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            1);
      } catch (const std::bad_alloc&) {
        ++failures;
      }
    }
    EXPECT_EQ(failures, 1) << (onWorker ? "on a worker" : "on the calling thread");
  }
  std::vector<std::atomic<int>> seen(1000);
  ParallelBands(
      1000,
      [&](int b, int e) {
        for (int i = b; i < e; ++i)
          seen[i]++;
      },
      4);
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(seen[i].load(), 1) << i;
  SetWorkerCount(8);
}

// A process or address-space limit makes thread starts fail: the bands then run on the
// workers that did start, or on the calling thread alone, with the same result.
TEST(ParallelBands, FallsBackToFewerThreadsWhenThreadsCannotStart) {
  auto run = [] {
    std::vector<uint32_t> out(5000);
    ParallelBands(
        5000,
        [&](int b, int e) {
          for (int i = b; i < e; ++i)
            out[i] = static_cast<uint32_t>(i) * 2654435761u ^ (out[i] >> 3);
        },
        16);
    return out;
  };
  SetWorkerCount(1);
  const std::vector<uint32_t> reference = run();
  for (int allowed : {0, 3}) {
    LimitThreadStartsForTesting(allowed);
    EXPECT_NO_THROW(SetWorkerCount(8));
    std::vector<uint32_t> got;
    EXPECT_NO_THROW(got = run());
    EXPECT_EQ(got, reference) << allowed << " threads allowed";
    EXPECT_EQ(RunningWorkerThreads(), allowed);
  }
  LimitThreadStartsForTesting(-1);
  SetWorkerCount(8);
  EXPECT_EQ(run(), reference);
  EXPECT_EQ(RunningWorkerThreads(), 7);
}

}  // namespace
}  // namespace qvx
