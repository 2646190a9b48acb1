#include "engine/circle_detection.h"
#include "base/wide_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/parallel.h"
#include "base/rounding.h"
#include "engine/state.h"

namespace qvx {
namespace {

// A shot W x H: a textured disc (channels 60..219) around (cx, cy) on black, rows bottom-up.
std::vector<uint32_t> DiscShot(int width, int height, double cx, double cy, double radius,
                               uint32_t seed) {
  std::vector<uint32_t> shot(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (std::hypot(x - cx, y - cy) > radius) continue;
      uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (seed * 83492791u);
      h ^= h >> 13;
      h *= 0x5bd1e995u;
      h ^= h >> 15;
      const uint32_t r = 60 + (h & 0x7f) + (x / 7 % 30), g = 60 + ((h >> 8) & 0x7f),
                     b = 60 + ((h >> 16) & 0x7f) + (y / 5 % 30);
      shot[static_cast<size_t>(y) * width + x] = (r << 16) | (g << 8) | b;
    }
  }
  return shot;
}

TEST(CircleDetection, MergeDropsTheDarkestOfThreeAndAveragesHalfToEven) {
  struct Case {
    int a, b, c, merged;
  };
  const Case cases[] = {
      {10, 200, 180, 190},
      {100, 100, 100, 100},
      {1, 2, 4, 3},
      {1, 2, 3, 2},
      {5, 5, 9, 7},
      // Two shots, the second counted twice: the brighter of the two, or the mean when
      // the first is brighter.
      {100, 180, 180, 180},
      {180, 100, 100, 140},
      {101, 100, 100, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MergeChannel(c.a, c.b, c.c), c.merged) << c.a << " " << c.b << " " << c.c;
  }
}

TEST(CircleDetection, ContrastCurveHasSixteenLevels) {
  const int levels[] = {30, 31, 34, 39, 46, 55, 66, 79, 94, 111, 130, 151, 174, 199, 226, 255};
  std::vector<int> seen;
  for (int v = 0; v < 256; ++v) {
    if (seen.empty() || seen.back() != ContrastLevel(v)) seen.push_back(ContrastLevel(v));
  }
  EXPECT_EQ(seen, std::vector<int>(std::begin(levels), std::end(levels)));
  EXPECT_EQ(ContrastLevel(0), 30);
  EXPECT_EQ(ContrastLevel(29), 30);
  EXPECT_EQ(ContrastLevel(31), 31);
  EXPECT_EQ(ContrastLevel(33), 34);
  EXPECT_EQ(ContrastLevel(40), 39);
  EXPECT_EQ(ContrastLevel(254), 255);
  EXPECT_EQ(ContrastLevel(255), 255);
}

TEST(CircleDetection, LensAndCentreLimits) {
  struct Case {
    int count;  // fisheyes of the build
    int x, y, radius;
    int width, height;
    bool portrait;
    int wantX, wantY;
    float wantLens;
  };
  const Case cases[] = {
      {3, 800, 600, 590, 1600, 1200, false, 800, 600, 0.983f},
      {2, 800, 600, 590, 1600, 1200, false, 800, 600, 1.061f},
      {3, 800, 600, 1201, 1600, 1200, false, 800, 600, 1.0f},  // diameter above 2 H
      {3, 800, 600, 1200, 1600, 1200, false, 800, 600, 2.0f},  // exactly 2 H is kept
      {3, 800, 600, 119, 1600, 1200, false, 800, 600, 1.0f},   // below 0.2
      {3, 800, 600, 120, 1600, 1200, false, 800, 600, 0.2f},
      {3, 199, 199, 590, 1600, 1200, false, 800, 600, 0.983f},  // centre below 200
      {3, 200, 200, 590, 1600, 1200, false, 200, 200, 0.983f},
      {3, 1600, 1200, 590, 1600, 1200, false, 1600, 1200, 0.983f},
      {3, 1601, 1201, 590, 1600, 1200, false, 800, 600, 0.983f},  // beyond the picture
      {3, 900, 700, 590, 1600, 1200, true, 500, 900, 0.983f},     // portrait: turned
      {3, 100, 100, 200, 641, 481, false, 320, 240, 0.831f},      // half to even
  };
  const BuildVariant saved = Variant;
  for (const Case& c : cases) {
    Variant.FisheyeCount = c.count;
    PatternCircle patterns[8];
    for (PatternCircle& p : patterns) {
      p = {c.x, c.y, c.radius};
    }
    const DetectedCircle circle = CircleFromPatterns(patterns, c.width, c.height, c.portrait);
    EXPECT_EQ(circle.x, c.wantX) << c.x << " " << c.radius;
    EXPECT_EQ(circle.y, c.wantY) << c.y << " " << c.radius;
    EXPECT_EQ(circle.lens, c.wantLens) << c.x << " " << c.radius;
  }
  Variant = saved;
}

// The border points as the search is described: rows from the centre down, then up, every
// hit overwriting the last; a naive sum of the 20 columns for every tested x.
BorderPoints NaiveBorderPoints(const uint32_t* const shots[3], int w, int h) {
  std::vector<int> t(static_cast<size_t>(w) * h), mean(h);
  for (int y = 0; y < h; ++y) {
    long double sum = 0;
    const int x0 = RoundToInt(w / 8.0L), x1 = RoundToInt(w - w / 8.0L);
    for (int x = 0; x < w; ++x) {
      int merged[3];
      for (int ch = 0; ch < 3; ++ch) {
        const int shift = 16 - 8 * ch;
        merged[ch] =
            MergeChannel((shots[0][y * w + x] >> shift) & 255, (shots[1][y * w + x] >> shift) & 255,
                         (shots[2][y * w + x] >> shift) & 255);
        if (x >= x0 && x <= x1) sum += ContrastLevel(merged[ch]);
      }
      t[y * w + x] =
          RoundToInt(static_cast<long double>(0.3333f) * (merged[0] + merged[1] + merged[2]));
    }
    mean[y] = RoundToInt(0.25L * sum / (3.0L * (x1 - x0 + 1)));
  }
  BorderPoints e;
  e.left.assign(h + 1, 0);
  e.right.assign(h + 1, 0);
  const int cx = RoundToInt(w / 2.0L), cy = RoundToInt(h / 2.0L);
  auto search = [&](int y) {
    for (int x = cx; x >= 150; --x) {
      int s = 0;
      for (int i = 1; i <= 20; ++i) {
        s += t[y * w + x + i];
      }
      if (mean[y] < s / 16) e.left[y] = x;
    }
    for (int x = cx; x <= w - 10; ++x) {
      int s = 0;
      for (int i = 1; i <= 20; ++i) {
        s += t[y * w + x - i];
      }
      if (mean[y] < s / 16) e.right[y] = x;
    }
  };
  for (int y = cy; y >= 1; --y) {
    search(y);
  }
  for (int y = cy; y <= h - 1; ++y) {
    search(y);
  }
  return e;
}

TEST(CircleDetection, BorderPointsMatchTheNaiveSearch) {
  const int w = 420, h = 310;
  const auto s1 = DiscShot(w, h, 215.5, 150, 140, 1);
  auto s2 = DiscShot(w, h, 215.5, 150, 140, 2);
  const auto s3 = DiscShot(w, h, 215.5, 150, 140, 3);
  // Bright spots outside the disc and a bright border column give hits far out.
  for (int y = 0; y < h; y += 3) {
    s2[y * w + 400] = 0xffffff;
  }
  for (int y = 100; y < 120; ++y) {
    for (int x = 5; x < 60; ++x) {
      s2[y * w + x] = 0xf0f0f0;
    }
  }
  const uint32_t* const shots[3] = {s1.data(), s2.data(), s3.data()};
  const BorderPoints naive = NaiveBorderPoints(shots, w, h);
  // The merge a column at a time and, where the processor has them, eight at a time.
  for (bool wide : {false, true}) {
    const bool before = UseWideVectors(wide);
    const BorderPoints fast = FindBorderPoints(shots, w, h);
    UseWideVectors(before);
    EXPECT_EQ(fast.left, naive.left) << "wide " << wide;
    EXPECT_EQ(fast.right, naive.right) << "wide " << wide;
    EXPECT_GT(fast.left[150], 0);
    EXPECT_GT(fast.right[150], 0);
  }
}

TEST(CircleDetection, FindsTheDiscOnEveryCoreCountAlike) {
  // A disc of 0.967 H whose edges lie inside the search ranges (from column 150 to W - 10).
  const int w = 800, h = 480;
  const double cx = 403, cy = 243, radius = 232;
  const auto s1 = DiscShot(w, h, cx, cy, radius, 1);
  const auto s2 = DiscShot(w, h, cx, cy, radius, 2);
  auto s3 = DiscShot(w, h, cx, cy, radius, 3);
  const uint32_t* const shots[3] = {s1.data(), s2.data(), s3.data()};
  const DetectedCircle clean = FindFisheyeCircle(shots, w, h, false);
  // Something dark in one shot only (a subject, a shadow) is dropped by the merge.
  for (int y = 120; y < 380; ++y) {
    for (int x = 150; x < 300; ++x) {
      s3[y * w + x] = 0x101010;
    }
  }
  const DetectedCircle all = FindFisheyeCircle(shots, w, h, false);
  const int saved = WorkerCount();
  SetWorkerCount(1);
  const DetectedCircle one = FindFisheyeCircle(shots, w, h, false);
  SetWorkerCount(saved);
  EXPECT_EQ(all.x, one.x);
  EXPECT_EQ(all.y, one.y);
  EXPECT_EQ(all.lens, one.lens);
  // The edge of a row lies where 20 columns towards the centre are brighter than a fifth
  // of the row's mean, about 15 columns outside a sharp disc: the lens comes out about
  // 30 pixels wide and the centre a few rows high (measured: +3 rows, lens 1.016).
  for (const DetectedCircle& c : {clean, all}) {
    EXPECT_NEAR(c.x, cx, 1);
    EXPECT_NEAR(c.y, cy, 4);
    EXPECT_GT(c.lens, 2 * radius / h);
    EXPECT_LT(c.lens, (2 * radius + 36) / h);
  }
}

// Steps 7 to 9 as described: every pair of bisector points compared, the first P1P3 point
// (outer) with a P1P2 point (inner) in its column at most 5 rows away giving the centre.
PatternCircle NaivePattern(const BorderPoints& e, int w, int h, const float f[3], const int side[3],
                           int d1, int d2) {
  int x[3], r[3];
  for (int k = 0; k < 3; ++k) {
    r[k] = RoundToInt(h / 12.0L * f[k]);
    x[k] = e.At(r[k], side[k]);
  }
  const int mx1 = RoundToInt(0.5L * (x[0] + x[1])), my1 = RoundToInt(0.5L * (r[0] + r[1]));
  const int mx2 = RoundToInt(0.5L * (x[0] + x[2])), my2 = RoundToInt(0.5L * (r[0] + r[2]));
  const float s1 = static_cast<float>(static_cast<long double>(r[1] - r[0]) / (x[0] - x[1]));
  const float s2 = static_cast<float>(static_cast<long double>(r[2] - r[0]) / (x[2] - x[0]));
  const float g2 = static_cast<float>(1.0L / s2);
  std::vector<std::pair<int, int>> a, b;
  auto inside = [&](int px, int py) {
    return px >= 50 && px <= w - 50 && py >= 50 && py <= h - 50;
  };
  for (int j = 0; j <= h; ++j) {
    const int px = mx1 + d1 * j, py = RoundToInt(my1 + d1 * j / static_cast<long double>(s1));
    if (!inside(px, py)) break;
    a.push_back({px, py});
  }
  for (int j = 0; j <= h; ++j) {
    const int px = mx2 + d2 * j, py = RoundToInt(my2 - d2 * j * static_cast<long double>(g2));
    if (!inside(px, py)) break;
    b.push_back({px, py});
  }
  std::pair<int, int> c{mx2, my2};
  bool found = false;
  for (size_t i = 1; i < b.size() && !found; ++i) {
    for (size_t k = 1; k < a.size() && !found; ++k) {
      if (a[k].first == b[i].first && std::abs(a[k].second - b[i].second) <= 5) {
        c = a[k];
        found = true;
      }
    }
  }
  long double sum = 0;
  for (int k : {1, 0, 2}) {
    sum += std::hypot(static_cast<long double>(c.first - x[k]), c.second - r[k]);
  }
  return {c.first, c.second, RoundToInt(static_cast<long double>(0.3333f) * sum)};
}

TEST(CircleDetection, PatternsMatchTheNaiveCrossingSearch) {
  const float rows[4][3] = {{2, 11, 3}, {9, 10.4f, 1.0f}, {1.4f, 10, 3.5f}, {8.5f, 9.4f, 1.7f}};
  const int outerSides[2][3] = {{0, 0, 1}, {1, 1, 0}}, middleSides[2][3] = {{0, 1, 0}, {1, 0, 1}};
  const int d1[8] = {1, -1, 1, -1, 1, -1, 1, -1}, d2[8] = {-1, 1, 1, -1, -1, 1, 1, -1};
  struct Disc {
    int w, h;
    double cx, cy, radius;
  };
  for (const Disc& d : {Disc{800, 480, 403, 243, 232}, Disc{900, 600, 420, 330, 270},
                        Disc{640, 480, 320, 240, 232}, Disc{700, 500, 390, 220, 200}}) {
    const auto s1 = DiscShot(d.w, d.h, d.cx, d.cy, d.radius, 4);
    const auto s2 = DiscShot(d.w, d.h, d.cx, d.cy, d.radius, 5);
    const uint32_t* const shots[3] = {s1.data(), s2.data(), s2.data()};
    const BorderPoints edges = FindBorderPoints(shots, d.w, d.h);
    PatternCircle naive[8];
    for (int k = 0; k < 8; ++k) {
      const int(&sides)[3] = (k / 2) % 2 == 0 ? outerSides[k % 2] : middleSides[k % 2];
      naive[k] = NaivePattern(edges, d.w, d.h, rows[k / 2], sides, d1[k], d2[k]);
    }
    const DetectedCircle want = CircleFromPatterns(naive, d.w, d.h, false);
    const DetectedCircle got = CircleFromBorderPoints(edges, d.w, d.h, false);
    EXPECT_EQ(got.x, want.x) << d.w;
    EXPECT_EQ(got.y, want.y) << d.w;
    EXPECT_EQ(got.lens, want.lens) << d.w;
  }
}

TEST(CircleDetection, NoDiscEndsAtThePictureCentre) {
  // Every row without a hit: each pattern ends at the midpoint of its P1P3 chord on
  // column 0, whose radius is the mean distance to its three rows.
  const int w = 640, h = 480;
  const std::vector<uint32_t> black(static_cast<size_t>(w) * h, 0);
  const uint32_t* const shots[3] = {black.data(), black.data(), black.data()};
  const DetectedCircle circle = FindFisheyeCircle(shots, w, h, false);
  EXPECT_EQ(circle.x, 320);
  EXPECT_EQ(circle.y, 240);
  EXPECT_EQ(circle.lens, 0.608f);
}

TEST(CircleDetection, PicturesBelowTheMarginsAreSafe) {
  for (const auto& [w, h] : {std::pair{1, 1}, {12, 9}, {41, 30}, {160, 120}, {299, 224}}) {
    const auto shot = DiscShot(w, h, w / 2.0, h / 2.0, h / 2.0, 7);
    const uint32_t* const shots[3] = {shot.data(), shot.data(), shot.data()};
    const DetectedCircle circle = FindFisheyeCircle(shots, w, h, false);
    EXPECT_GE(circle.lens, 0.2f);
    EXPECT_LE(circle.lens, 2.0f);
  }
}

}  // namespace
}  // namespace qvx
