#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/constants.h"
#include "base/parallel.h"
#include "base/rounding.h"
#include "engine/cubic_sampler.h"
#include "engine/remap.h"
#include "engine/separable_remap.h"
#include "engine/state.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

uint32_t Bgr(int b, int g, int r, int fourth = 0) {
  return static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16 |
         static_cast<uint32_t>(fourth) << 24;
}
int Blue(uint32_t p) {
  return p & 255;
}
int Green(uint32_t p) {
  return (p >> 8) & 255;
}
int Red(uint32_t p) {
  return (p >> 16) & 255;
}

// A picture held exactly in its own allocation, so that a read or write past it is caught
// by the sanitizer build.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> cells;

  Picture(int w, int h, uint32_t fill = 0) : width(w), height(h), cells(size_t(w) * h, fill) {}
  uint32_t& At(int x, int y) { return cells[size_t(y) * width + x]; }
};

// Blue = column, green = row, red = a mix of both, fourth byte 0x77: the bytes of any
// source pixel tell where it came from.
Picture CoordinatePicture(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      p.At(x, y) = Bgr(x & 255, y & 255, (3 * x + 5 * y) & 255, 0x77);
  }
  return p;
}

RemapJobRecord JobFor(Picture& dst, const Picture& src, float scale = 0.0f) {
  RemapJobRecord job;
  job.DstWidth = dst.width;
  job.DstHeight = dst.height;
  job.DstStride = 4 * dst.width;
  job.DstPixels = dst.cells.data();
  job.SrcWidth = src.width;
  job.SrcHeight = src.height;
  job.SrcStride = 4 * src.width;
  job.SrcPixels = src.cells.data();
  job.Scale = scale;
  return job;
}

class WorkerCountGuard {
 public:
  WorkerCountGuard() : saved_(WorkerCount()) {}
  ~WorkerCountGuard() { SetWorkerCount(saved_); }

 private:
  int saved_;
};

// Restores the 256-bit form (where the processor has it) however a test ends.
struct WideVectorsGuard {
  ~WideVectorsGuard() { UseWideVectors(true); }
};

TEST(ResampleTables, ByteAndClampEntries) {
  InitResampleTables();
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(SamplerTables.ByteToFloat[i], static_cast<float>(i));
  struct Case {
    int index;
    int value;
  } cases[] = {{0, 0},   {1, 1},      {8, 1},      {16, 2},     {32, 2} /* 2.5 to even */,
               {48, 4},  {4079, 255}, {4080, 256}, {4081, 255}, {4095, 255},
               {4096, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(SamplerTables.Clamp[c.index], c.value) << c.index;
  for (int n = 1; n <= 255; ++n)
    ASSERT_EQ(SamplerTables.Clamp[16 * n - 1], n) << n;
}

// A 4 x 4 block whose bytes follow f(column, row).
struct Block {
  uint32_t cells[4][4];
  const uint32_t* rows[4];
  template <typename F>
  explicit Block(F f) {
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i)
        cells[j][i] = f(i, j);
      rows[j] = cells[j];
    }
  }
};

TEST(SampleCubic4x4, ExactPointsLinearRampsAndOvershoot) {
  InitResampleTables();
  const Block coords(
      [](int i, int j) { return Bgr(17 * i + 3, 31 * j + 7, 50 * i + 9 * j, 0x11); });
  uint32_t out = 0xCD000000u;
  SampleCubic4x4(&out, coords.rows, 0.0f, 0.0f);
  EXPECT_EQ(out, (coords.cells[1][1] & 0x00FFFFFFu) | 0xCD000000u)
      << "tx = ty = 0 copies the block's second pixel and keeps the fourth byte";

  // The cubic reproduces straight ramps: blue along the columns, green along the rows.
  const Block ramps([](int i, int j) { return Bgr(10 * i + 20, 10 * j + 30, 10 * i + 10 * j); });
  SampleCubic4x4(&out, ramps.rows, 0.3f, -0.2f);
  EXPECT_EQ(Blue(out), 33);
  EXPECT_EQ(Green(out), 38);
  EXPECT_EQ(Red(out), 21);
  EXPECT_EQ(out >> 24, 0xCDu);

  // Hard edges overshoot; the overshoot is cut to 0 and 255, in both directions.
  const Block edge_x([](int i, int) { return i == 0 ? Bgr(255, 255, 255) : Bgr(0, 0, 0); });
  SampleCubic4x4(&out, edge_x.rows, 0.5f, 0.0f);
  EXPECT_EQ(out & 0x00FFFFFFu, 0u);
  const Block edge_y([](int, int j) { return j == 0 ? Bgr(0, 0, 0) : Bgr(255, 255, 255); });
  SampleCubic4x4(&out, edge_y.rows, 0.0f, 0.5f);
  EXPECT_EQ(out & 0x00FFFFFFu, 0x00FFFFFFu);
}

__attribute__((target("avx2"))) void CubicWeightsOfEight(const float* t, CubicWeights* w) {
  const CubicWeightLanes8 lanes = CubicWeightsOfLanes(_mm256_loadu_ps(t));
  float w0[8], w1[8], w2[8], w3[8];
  _mm256_storeu_ps(w0, lanes.w0);
  _mm256_storeu_ps(w1, lanes.w1);
  _mm256_storeu_ps(w2, lanes.w2);
  _mm256_storeu_ps(w3, lanes.w3);
  for (int i = 0; i < 8; ++i)
    w[i] = {w0[i], w1[i], w2[i], w3[i]};
}

// The wide sampler's weights, eight fractions at a time, are CubicWeightsOf's bit for bit:
// a weight one unit in the last place off would change a byte only now and then.
TEST(CubicWeightsOf, EightLanesEqualTheScalarForm) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the processor has no AVX2";
  std::vector<float> t = {
      -0.5f,  0.5f,   0.0f, -0.0f, std::nextafter(-0.5f, 0.0f), std::nextafter(0.5f, 0.0f),
      1e-30f, -1e-40f};
  for (int i = 0; i <= 1 << 20; ++i)
    t.push_back(static_cast<float>(i) / (1 << 20) - 0.5f);
  uint32_t seed = 7;
  while (t.size() % 8 != 0 || t.size() < (3u << 20)) {
    seed = seed * 1664525u + 1013904223u;
    t.push_back(static_cast<float>(seed >> 8) / (1 << 24) - 0.5f);
  }
  for (size_t i = 0; i < t.size(); i += 8) {
    CubicWeights lanes[8];
    CubicWeightsOfEight(&t[i], lanes);
    for (int k = 0; k < 8; ++k) {
      const CubicWeights want = CubicWeightsOf(t[i + k]);
      ASSERT_EQ(std::memcmp(&lanes[k], &want, sizeof want), 0) << "t = " << t[i + k];
    }
  }
}

// The resampler's fast forms must give the reference results for every input: the packed
// sampler, and the run kernel over lists of taps of every length in its 128-bit and (where
// the processor has it) 256-bit form, whose pairs take neighbouring taps of any kind.
TEST(SampleCubic4x4, FastFormsEqualTheReference) {
  InitResampleTables();
  WideVectorsGuard wide_guard;
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  auto fraction = [&next] { return static_cast<float>(next() % 100001) / 100000.0f - 0.5f; };
  constexpr int kTrials = 20000;
  // Block k is cells 16 k .. 16 k + 15, its rows 16 bytes apart.
  std::vector<uint32_t> cells(16 * kTrials);
  std::vector<float> tx(kTrials), ty(kTrials);
  std::vector<uint32_t> before(kTrials), want(kTrials);
  for (int k = 0; k < kTrials; ++k) {
    // Every fourth block is all 0 and 255, where the cubic overshoots most; some are 0 or
    // 255 everywhere.
    const int kind = k % 4 == 0 ? 1 : (k % 13 == 3 ? 2 : (k % 13 == 5 ? 3 : 0));
    for (int i = 0; i < 16; ++i) {
      const uint32_t v = next();
      const uint32_t hard[] = {v, (v & 0x01010101u) * 255u, 0xFFFFFFFFu, 0u};
      cells[16 * k + i] = hard[kind];
    }
    // The fractions' ends, -0.5 and 0.5, and 0 now and then.
    tx[k] = k % 5 == 1 ? (k % 10 == 1 ? -0.5f : 0.5f) : fraction();
    ty[k] = k % 7 == 0 ? 0.0f : (k % 5 == 2 ? (k % 10 == 2 ? 0.5f : -0.5f) : fraction());
    before[k] = next();
    const uint32_t* rows[4];
    for (int j = 0; j < 4; ++j)
      rows[j] = &cells[16 * k + 4 * j];
    want[k] = before[k];
    SampleCubic4x4(&want[k], rows, tx[k], ty[k]);
    uint32_t packed = before[k];
    SampleCubic4x4Packed(&packed, rows, tx[k], ty[k]);
    ASSERT_EQ(packed, want[k]) << "block " << k << " tx " << tx[k] << " ty " << ty[k];
  }
  for (bool wide : {false, true}) {
    UseWideVectors(wide);
    std::vector<uint32_t> got = before;
    std::vector<CubicTap> taps;
    for (int k = 0; k < kTrials; ++k)
      taps.push_back({&cells[16 * k], &got[k], tx[k], ty[k]});
    // Runs of 1, 2, 3, ... taps: odd and even lengths, pairs starting at odd and even blocks.
    for (int first = 0, length = 1; first < kTrials; first += length, ++length)
      SampleCubicTaps(&taps[first], std::min(length, kTrials - first), 16);
    for (int k = 0; k < kTrials; ++k) {
      ASSERT_EQ(got[k], want[k]) << (wide ? "256" : "128") << "-bit run, block " << k << " tx "
                                 << tx[k] << " ty " << ty[k];
    }
  }
}

TEST(Mappers, SphereToFisheyeIsEquidistantAndFoldsTheBackOntoTheFront) {
  test::RecordingHost host;
  const float s = 200.0f;
  Engine.PixelsPerRadian = static_cast<float>(2.0 * s / kTwoPiF);
  Engine.RadiansPerPixel = 1.0f / Engine.PixelsPerRadian;
  Engine.FisheyeScaleX = Engine.FisheyeScaleY = Engine.PixelsPerRadian;

  // With the rectangle spanning 180 degrees, the angle off the axis maps linearly: a
  // direction 88 degrees to the right lands 0.49 S right of the centre.
  SourceOffset o = MapSphereToFisheye(0.49f * s, 0.0f);
  EXPECT_NEAR(o.ox, 0.49f * s, 1e-3);
  EXPECT_NEAR(o.oy, 0.0f, 1e-3);
  o = MapSphereToFisheye(0.0f, -30.0f);
  EXPECT_NEAR(o.ox, 0.0f, 1e-6);
  EXPECT_NEAR(o.oy, -30.0f, 1e-3);
  // Left-right mirror symmetry.
  const SourceOffset right = MapSphereToFisheye(37.0f, 21.0f);
  const SourceOffset left = MapSphereToFisheye(-37.0f, 21.0f);
  EXPECT_EQ(right.ox, -left.ox);
  EXPECT_EQ(right.oy, left.oy);
  // 135 degrees to the right lies behind the camera: the one-argument arctangent gives
  // -45 degrees, so the point lands S / 4 to the left.
  o = MapSphereToFisheye(0.75f * s, 0.0f);
  EXPECT_NEAR(o.ox, -s / 4, 1e-2);

  // The other mappers.
  Engine.LensFactorX = 0.5f;
  Engine.LensFactorY = 3.0f;
  o = MapLensScale(4.0f, -2.0f);
  EXPECT_EQ(o.ox, 2.0f);
  EXPECT_EQ(o.oy, -6.0f);
  o = MapUniformScale(4.0f, -2.0f, 1.5f);
  EXPECT_EQ(o.ox, 6.0f);
  EXPECT_EQ(o.oy, -3.0f);
  Engine.FisheyeRotateAngle[0] = 45.0f;  // rectangle 1: not the one in WorkArea
  Engine.FisheyeRotateAngle[1] = 90.0f;
  Engine.WorkArea = kWorkAreaRect2;
  o = MapRotate(3.0f, 1.0f);  // counter-clockwise with y up
  EXPECT_NEAR(o.ox, -1.0f, 1e-5);
  EXPECT_NEAR(o.oy, 3.0f, 1e-5);
  o = MapRotate(0.0f, 0.0f);
  EXPECT_EQ(o.ox, 0.0f);
  EXPECT_EQ(o.oy, 0.0f);
  Engine.WorkArea = 9;  // names no rectangle: no turn
  o = MapRotate(3.0f, 1.0f);
  EXPECT_NEAR(o.ox, 3.0f, 1e-5);
  EXPECT_NEAR(o.oy, 1.0f, 1e-5);
}

// Identity mappings between pictures of one size copy every pixel whose block lies in
// the source (columns 1..w-3, rows 1..h-3) and leave the others, for any size.
TEST(RemapImage, IdentityCopiesAllButTheBorderWhateverTheSize) {
  struct Mode {
    int mode;
    const char* name;
  } modes[] = {{kProjectRotate, "rotate 0"},
               {kProjectLensScale, "lens 1"},
               {kProjectUniformScale, "scale 1"}};
  for (const Mode& m : modes) {
    for (int w : {1, 2, 3, 4, 5, 8, 9}) {
      for (int h : {1, 3, 4, 5, 7}) {
        test::RecordingHost host;
        Engine.LensFactorX = Engine.LensFactorY = 1.0f;
        Engine.ProjectionMode = m.mode;
        const Picture src = CoordinatePicture(w, h);
        const uint32_t marker = Bgr(1, 2, 3, 0xAB);
        Picture dst(w, h, marker);
        RemapImage(JobFor(dst, src, 1.0f));
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            const bool inside = x >= 1 && x <= w - 3 && y >= 1 && y <= h - 3;
            const uint32_t want = inside ? (src.cells[y * w + x] & 0xFFFFFF) | 0xAB000000u : marker;
            ASSERT_EQ(dst.At(x, y), want)
                << m.name << " " << w << "x" << h << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(RemapImage, ScalesAboutBothCentresAlongTheRightAxes) {
  test::RecordingHost host;
  // Straight ramps are reproduced by the cubic, so each sample shows its source point.
  Picture src(41, 31);
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x)
      src.At(x, y) = Bgr(4 * x, 8 * y, 0);
  }
  // Lens scale 0.5 across, 0.25 up, from a 21 x 13 destination: source point
  // (20 + 0.5 (x - 10), 15 + 0.25 (y - 6)).
  Engine.ProjectionMode = kProjectLensScale;
  Engine.LensFactorX = 0.5f;
  Engine.LensFactorY = 0.25f;
  Picture dst(21, 13);
  RemapImage(JobFor(dst, src));
  for (int y = 0; y < dst.height; ++y) {
    for (int x = 0; x < dst.width; ++x) {
      ASSERT_EQ(Blue(dst.At(x, y)), 4 * 20 + 2 * (x - 10)) << x << "," << y;
      ASSERT_EQ(Green(dst.At(x, y)), 8 * 15 + 2 * (y - 6)) << x << "," << y;
    }
  }
  // Uniform scale 2 from an even 10 x 10 destination (centre 4.5): source x = 20 + 2 (x - 4.5).
  Engine.ProjectionMode = kProjectUniformScale;
  Picture even(10, 10);
  RemapImage(JobFor(even, src, 2.0f));
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(Blue(even.At(x, 5)), 4 * (2 * x + 11)) << x;
}

TEST(RemapImage, RotationTurnsThePictureAboutTheExactCentreOfOddSizes) {
  test::RecordingHost host;
  Engine.ProjectionMode = kProjectRotate;
  Engine.WorkArea = kWorkAreaRect3;
  Engine.FisheyeRotateAngle[2] = 90.0f;
  const Picture src = CoordinatePicture(9, 9);
  Picture dst(9, 9, 0);
  RemapImage(JobFor(dst, src));
  // Destination offset (dx, dy) samples the source at (-dy, dx).
  for (int y = 2; y <= 5; ++y) {
    for (int x = 3; x <= 6; ++x) {
      const int sx = 4 - (y - 4), sy = 4 + (x - 4);
      EXPECT_EQ(dst.At(x, y) & 0xFFFFFF, src.cells[sy * 9 + sx] & 0xFFFFFF) << x << "," << y;
    }
  }
}

TEST(RemapImage, BadMappingsAndTinySourcesWriteNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    int mode;
    float lens;
    int src_size;
  } cases[] = {{kProjectLensScale, nan, 9},     {kProjectLensScale, inf, 9},
               {kProjectLensScale, 1e30f, 9},   {kProjectLensScale, -3e9f, 9},
               {3, 1.0f, 9} /* no such mode */, {kProjectLensScale, 1.0f, 3}};
  for (const Case& c : cases) {
    test::RecordingHost host;
    Engine.ProjectionMode = c.mode;
    Engine.LensFactorX = Engine.LensFactorY = c.lens;
    const Picture src = CoordinatePicture(c.src_size, c.src_size);
    Picture dst(8, 8, 0x12345678);
    RemapImage(JobFor(dst, src));
    for (uint32_t cell : dst.cells)
      ASSERT_EQ(cell, 0x12345678u) << c.mode << " " << c.lens;
    EXPECT_EQ(host.calls.back(), "progress 0 8");
  }
}

// Hard edges and noise, fourth byte varying: overshoot and every channel get exercised.
Picture NoisePicture(int w, int h) {
  Picture p(w, h);
  uint32_t state = 12345;
  for (uint32_t& cell : p.cells) {
    state = state * 1664525u + 1013904223u;
    cell = (state >> 8) & 1 ? state : state & 0xFF00FF00u;
  }
  return p;
}

// The scalings run on per-column and per-row taps with each source row's first pass
// shared by the destination rows that use it; the bytes must be the per-pixel path's,
// for odd sizes, scales below and above 1 (and mirrored), blocks leaving the source, the
// logo band's W + 4 columns, runs split at any row, any number of cores, and both the
// 128-bit and (where the processor has it) the 256-bit form.
TEST(RemapImage, ScalingsEqualThePerPixelPath) {
  WorkerCountGuard guard;
  WideVectorsGuard wide_guard;
  struct Case {
    int src_w, src_h, dst_w, dst_h;
    float fx, fy;
  } cases[] = {
      {29, 31, 37, 23, 0.77f, 0.77f},
      {29, 31, 61, 53, 0.5f, 0.5f},
      {97, 11, 405, 43, 0.2418953f, 0.2418953f},  // a 97 x 11 logo on a 401-wide panorama
      {40, 40, 17, 19, 2.3f, 2.3f},
      {40, 41, 33, 35, 1.0f, 1.0f},
      {30, 30, 31, 29, 1.31f, 1.31f},
      {45, 39, 13, 11, 5.0f, 5.0f},
      {51, 47, 49, 53, 0.93f, 1.07f},
      {33, 35, 39, 37, -0.9f, 0.8f},
      {3, 9, 8, 8, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const Picture src = NoisePicture(c.src_w, c.src_h);
    Picture want(c.dst_w, c.dst_h);
    for (size_t i = 0; i < want.cells.size(); ++i)
      want.cells[i] = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
    const Picture before = want;
    const RemapJobRecord ref_job = JobFor(want, src);
    const RemapCentres centres = CentresOf(ref_job);
    SetWorkerCount(1);
    UseWideVectors(false);
    auto per_pixel = [&c](float dx, float dy) { return SourceOffset{dx * c.fx, dy * c.fy}; };
    RemapRows(ref_job, centres.sx0, centres.sy0, 0, c.dst_h,
              EachColumn(ref_job, centres.cx, centres.cy, per_pixel));
    const std::string name = std::to_string(c.src_w) + "x" + std::to_string(c.src_h) + " to " +
                             std::to_string(c.dst_w) + "x" + std::to_string(c.dst_h) + " by " +
                             std::to_string(c.fx) + ", " + std::to_string(c.fy);
    for (int run = 0; run < 4; ++run) {
      const int workers = run % 2 ? 8 : 1;
      const bool wide = run >= 2;
      SetWorkerCount(workers);
      UseWideVectors(wide);
      const std::string form = wide ? " (256 bits)" : " (128 bits)";
      for (int split : {0, 1, c.dst_h / 3, c.dst_h - 2}) {
        Picture got = before;
        const RemapJobRecord job = JobFor(got, src);
        const SeparableGrid grid = SeparableGridOf(
            job, [&c](float dx) { return dx * c.fx; }, [&c](float dy) { return dy * c.fy; });
        RemapSeparableRows(job, grid, 0, split);
        RemapSeparableRows(job, grid, split, c.dst_h);
        ASSERT_EQ(got.cells, want.cells)
            << name << form << ", " << workers << " cores, split " << split;
      }
      test::RecordingHost host;
      Engine.ProjectionMode = c.fx == c.fy ? kProjectUniformScale : kProjectLensScale;
      Engine.LensFactorX = c.fx;
      Engine.LensFactorY = c.fy;
      Picture got = before;
      RemapImage(JobFor(got, src, c.fx));
      Engine.ProjectionMode = kProjectSphereToFisheye;
      ASSERT_EQ(got.cells, want.cells) << name << form << ", RemapImage on " << workers << " cores";
    }
    if (c.src_w >= 4 && c.dst_w > 20) {
      EXPECT_NE(want.cells, before.cells) << name;
    }
  }
}

// The row counter runs over the program's whole run: the field moves and the pump runs
// after every 128th row, whichever run it falls in.
TEST(RemapImage, ProgressAndPumpEvery128RowsAcrossRuns) {
  test::RecordingHost host;
  Engine.ProjectionMode = kProjectLensScale;
  const Picture src = CoordinatePicture(4, 4);
  Picture tall(3, 300), short_one(3, 100), one_row(3, 1);
  RemapImage(JobFor(tall, src));       // rows 127 and 255 of 0..299
  RemapImage(JobFor(short_one, src));  // the counter stood at 44: row 83
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"progress 48 8", "pump", "progress 96 8", "pump",
                                      "progress 0 8", "progress 94 8", "pump", "progress 0 8"}));
  EXPECT_EQ(Engine.ProgressRowCounter, 16);

  host.Clear();
  Engine.ProgressRowCounter = 127;
  RemapImage(JobFor(one_row, src));  // a one-row picture is complete after its row
  EXPECT_EQ(host.calls, (std::vector<std::string>{"progress 112 8", "pump", "progress 0 8"}));
}

// Rows run in bands over every core and pixels are sampled two at a time where the
// processor allows; pixels and the calls into the host must depend on neither.
TEST(RemapImage, MultiCoreAndWideFormEqualSingleCore128Bits) {
  WorkerCountGuard guard;
  WideVectorsGuard wide_guard;
  struct Case {
    int mode;
    float angle;
  } cases[] = {{kProjectSphereToFisheye, 0},
               {kProjectRotate, 33.3f},
               {kProjectLensScale, 0},
               {kProjectUniformScale, 0}};
  const Picture src = NoisePicture(97, 301);
  for (const Case& c : cases) {
    std::vector<uint32_t> results[4];
    std::vector<std::string> calls[4];
    for (int run = 0; run < 4; ++run) {
      const int workers = run % 2 ? 8 : 1;
      const bool wide = run >= 2;
      SetWorkerCount(workers);
      UseWideVectors(wide);
      test::RecordingHost host;
      Engine.ProjectionMode = c.mode;
      Engine.WorkArea = kWorkAreaRect1;
      Engine.FisheyeRotateAngle[0] = c.angle;
      Engine.LensFactorX = 0.93f;
      Engine.LensFactorY = 1.07f;
      Engine.RadiansPerPixel = 0.011f;
      Engine.FisheyeScaleX = 70.0f;
      Engine.FisheyeScaleY = 81.0f;
      Engine.ProgressRowCounter = 100;
      Picture dst(61, 301, 0x55);
      RemapImage(JobFor(dst, src, 0.77f));
      results[run] = dst.cells;
      calls[run] = host.calls;
      const std::string form = std::string("mode ") + std::to_string(c.mode) + ", " +
                               std::to_string(workers) + " cores, " +
                               (wide ? "256 bits" : "128 bits");
      EXPECT_EQ(results[run], results[0]) << form;
      EXPECT_EQ(calls[run], calls[0]) << form;
    }
    EXPECT_EQ(calls[0].size(), 7u) << "mode " << c.mode;
    EXPECT_GT(std::count_if(results[0].begin(), results[0].end(),
                            [](uint32_t cell) { return (cell & 0x00FFFFFFu) != 0x55u; }),
              61 * 301 / 2)
        << "mode " << c.mode << " samples most of the destination";
  }
}

// Mode 0 reuses sines and cosines per column and per row and maps one column of each
// mirror pair; the result must be the mapper's, pixel by pixel, for odd and even sizes.
TEST(RemapImage, SphereProjectionSamplesWhereTheMapperSays) {
  for (int w : {24, 25}) {
    test::RecordingHost host;
    Engine.ProjectionMode = kProjectSphereToFisheye;
    Engine.RadiansPerPixel = static_cast<float>(kTwoPiF / 50.0);
    Engine.FisheyeScaleX = 1.0f / Engine.RadiansPerPixel / 0.9f;
    Engine.FisheyeScaleY = 1.0f / Engine.RadiansPerPixel / 1.2f;
    const Picture src = CoordinatePicture(25, 25);
    Picture dst(w, 25, 0);
    RemapImage(JobFor(dst, src));
    InitResampleTables();
    int written = 0;
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < w; ++x) {
        const SourceOffset o = MapSphereToFisheye(x - (w / 2.0f - 0.5f), y - 12.0f);
        const float sx = 12.0f + o.ox, sy = 12.0f + o.oy;
        const int ix = static_cast<int>(std::nearbyint(sx));
        const int iy = static_cast<int>(std::nearbyint(sy));
        uint32_t want = 0;
        if (ix >= 1 && iy >= 1 && ix <= 22 && iy <= 22) {
          const uint32_t* rows[4];
          for (int j = 0; j < 4; ++j)
            rows[j] = &src.cells[(iy - 1 + j) * 25 + ix - 1];
          SampleCubic4x4(&want, rows, sx - ix, sy - iy);
          ++written;
        }
        ASSERT_EQ(dst.At(x, y), want) << w << ": " << x << "," << y;
      }
    }
    const SphereGrid grid(w, 25, w / 2.0f - 0.5f, 12.0f);
    EXPECT_EQ(grid.MirrorOf(1), w - 2) << "the mirror columns are reused";
    EXPECT_EQ(grid.MirrorOf(w - 2), 1);
    EXPECT_GT(written, 12 * w);
    EXPECT_LT(written, 25 * w) << "the corners' blocks leave the square";
  }
}

}  // namespace
}  // namespace qvx
