#include "engine/circle_detection.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/parallel.h"
#include "base/pixel_image.h"
#include "base/rounding.h"
#include "base/wide_vectors.h"
#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "engine/set_files.h"
#include "engine/set_memory.h"
#include "engine/settings_record.h"
#include "engine/state.h"

namespace qvx {
namespace {

// 0.3333 as a 32-bit float, the "third" of the brightness and of the radius mean.
constexpr float kThird = 0.3333f;
// The edge search: columns summed towards the centre, their divisor, and the margins.
constexpr int kEdgeWindow = 20;
constexpr int kEdgeWindowShift = 4;  // divided by 16, the remainder dropped
constexpr int kLeftEdgeMin = 150;
constexpr int kRightEdgeMargin = 10;
// Bisector points stay this far inside the picture.
constexpr int kBisectorMargin = 50;
// Pattern crossings may differ by this many rows.
constexpr int kCrossingRows = 5;
// Centres below this are not believed.
constexpr int kCentreMin = 200;

struct ChordPattern {
  float f[3];
  int side[3];
  int d1, d2;
};

// Factors of the three rows (in twelfths of the height), their sides (0 left, 1 right),
// and the walking directions of the two bisectors.
constexpr ChordPattern kPatterns[8] = {
    {{2, 11, 3}, {0, 0, 1}, +1, -1},         {{2, 11, 3}, {1, 1, 0}, -1, +1},
    {{9, 10.4f, 1.0f}, {0, 1, 0}, +1, +1},   {{9, 10.4f, 1.0f}, {1, 0, 1}, -1, -1},
    {{1.4f, 10, 3.5f}, {0, 0, 1}, +1, -1},   {{1.4f, 10, 3.5f}, {1, 1, 0}, -1, +1},
    {{8.5f, 9.4f, 1.7f}, {0, 1, 0}, +1, +1}, {{8.5f, 9.4f, 1.7f}, {1, 0, 1}, -1, -1},
};

// The sum of two channel values halved, half to even.
inline int HalfToEven(int sum) {
  return (sum >> 1) + (sum & (sum >> 1) & 1);
}

inline int MergeFast(int a, int b, int c) {
  return HalfToEven(a + b + c - std::min({a, b, c}));
}

// The lookups of a row's merge: brightness by the channel sum, the contrast curve by a
// channel, and the columns that count towards the row mean.
struct RowTables {
  const int* brightness;
  const int* curve;
  int meanFirst, meanLast;
};

// Columns first..last-1 of a row of the three shots: their merged brightness into t, and
// the sum of the curved channels over the columns of the mean among them.
int64_t MergeRow(const uint32_t* a, const uint32_t* b, const uint32_t* c, int first, int last,
                 const RowTables& tables, int32_t* t) {
  int64_t curvedSum = 0;
  for (int x = first; x < last; ++x) {
    const int red = MergeFast((a[x] >> 16) & 255, (b[x] >> 16) & 255, (c[x] >> 16) & 255);
    const int green = MergeFast((a[x] >> 8) & 255, (b[x] >> 8) & 255, (c[x] >> 8) & 255);
    const int blue = MergeFast(a[x] & 255, b[x] & 255, c[x] & 255);
    t[x] = tables.brightness[red + green + blue];
    if (x >= tables.meanFirst && x <= tables.meanLast) {
      curvedSum += tables.curve[red] + tables.curve[green] + tables.curve[blue];
    }
  }
  return curvedSum;
}

// One channel of eight pixels of the three shots, merged: the two larger values halved,
// half to even.
template <int kShift>
__attribute__((target("avx2"))) inline __m256i MergeChannel(__m256i a, __m256i b, __m256i c) {
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i ca = _mm256_and_si256(_mm256_srli_epi32(a, kShift), byte);
  const __m256i cb = _mm256_and_si256(_mm256_srli_epi32(b, kShift), byte);
  const __m256i cc = _mm256_and_si256(_mm256_srli_epi32(c, kShift), byte);
  const __m256i least = _mm256_min_epi32(_mm256_min_epi32(ca, cb), cc);
  const __m256i sum = _mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(ca, cb), cc), least);
  const __m256i half = _mm256_srli_epi32(sum, 1);
  return _mm256_add_epi32(half,
                          _mm256_and_si256(_mm256_and_si256(sum, half), _mm256_set1_epi32(1)));
}

// MergeRow eight columns at a time in 256-bit registers, the same integers lane by lane.
__attribute__((target("avx2"))) int64_t MergeRowWide(const uint32_t* a, const uint32_t* b,
                                                     const uint32_t* c, int first, int last,
                                                     const RowTables& tables, int32_t* t) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i meanFirst = _mm256_set1_epi32(tables.meanFirst - 1);
  const __m256i meanLast = _mm256_set1_epi32(tables.meanLast + 1);
  // Eight lanes of at most 765 per column: no lane overflows before 2^21 columns.
  __m256i curved = _mm256_setzero_si256();
  int x = first;
  for (; x + 8 <= last; x += 8) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    const __m256i vc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + x));
    const __m256i red = MergeChannel<16>(va, vb, vc);
    const __m256i green = MergeChannel<8>(va, vb, vc);
    const __m256i blue = MergeChannel<0>(va, vb, vc);
    const __m256i total = _mm256_add_epi32(_mm256_add_epi32(red, green), blue);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + x),
                        _mm256_i32gather_epi32(tables.brightness, total, 4));
    const __m256i column = _mm256_add_epi32(_mm256_set1_epi32(x), lanes);
    const __m256i inMean = _mm256_and_si256(_mm256_cmpgt_epi32(column, meanFirst),
                                            _mm256_cmpgt_epi32(meanLast, column));
    if (_mm256_testz_si256(inMean, inMean)) continue;
    const __m256i levels =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_i32gather_epi32(tables.curve, red, 4),
                                          _mm256_i32gather_epi32(tables.curve, green, 4)),
                         _mm256_i32gather_epi32(tables.curve, blue, 4));
    curved = _mm256_add_epi32(curved, _mm256_and_si256(levels, inMean));
  }
  alignas(32) int32_t parts[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(parts), curved);
  int64_t curvedSum = 0;
  for (int32_t part : parts)
    curvedSum += part;
  return curvedSum + MergeRow(a, b, c, x, last, tables, t);
}

}  // namespace

// One row at a time: the merged brightness T of the row, the row mean M of the curved
// picture, and the row's two border points.
BorderPoints FindBorderPoints(const uint32_t* const shots[3], int width, int height) {
  int brightness[766];
  for (int s = 0; s <= 765; ++s) {
    brightness[s] = RoundToInt(static_cast<long double>(kThird) * s);
  }
  int curve[256];
  for (int v = 0; v < 256; ++v) {
    curve[v] = ContrastLevel(v);
  }

  const int meanFirst = ClampInt(RoundToInt(width / 8.0L), 0, width - 1);
  const int meanLast = ClampInt(RoundToInt(width - width / 8.0L), 0, width - 1);
  const long double meanCount = std::max(meanLast - meanFirst + 1, 1);
  const int cx = RoundToInt(width / 2.0L);
  const int cy = RoundToInt(height / 2.0L);
  const int firstRow = std::min(1, cy);
  const int lastRow = std::max(cy, height - 1);
  // The 20 columns summed stay inside the row (they always do from 42 columns on).
  const int leftLast = std::min(cx, width - 1 - kEdgeWindow);
  const int rightFirst = std::max(cx, kEdgeWindow);
  const int rightLast = width - kRightEdgeMargin;

  BorderPoints edges;
  edges.left.assign(height + 1, 0);
  edges.right.assign(height + 1, 0);

  const bool wide = WideVectorsInUse();
  ParallelBands(height, [&](int begin, int end) {
    std::vector<int32_t> t(width);
    for (int y = begin; y < end; ++y) {
      const uint32_t* a = shots[0] + static_cast<ptrdiff_t>(y) * width;
      const uint32_t* b = shots[1] + static_cast<ptrdiff_t>(y) * width;
      const uint32_t* c = shots[2] + static_cast<ptrdiff_t>(y) * width;
      const RowTables tables{brightness, curve, meanFirst, meanLast};
      const int64_t curvedSum = wide ? MergeRowWide(a, b, c, 0, width, tables, t.data())
                                     : MergeRow(a, b, c, 0, width, tables, t.data());
      if (y < firstRow || y > lastRow) continue;
      const int32_t mean = RoundToInt(0.25L * curvedSum / (3.0L * meanCount));

      // Left: the smallest x in kLeftEdgeMin..leftLast whose window x+1..x+20 is bright.
      if (kLeftEdgeMin <= leftLast) {
        int32_t window = 0;
        for (int i = 1; i <= kEdgeWindow; ++i) {
          window += t[kLeftEdgeMin + i];
        }
        for (int x = kLeftEdgeMin;; ++x) {
          if (mean < (window >> kEdgeWindowShift)) {
            edges.left[y] = x;
            break;
          }
          if (x == leftLast) break;
          window += t[x + 1 + kEdgeWindow] - t[x + 1];
        }
      }
      // Right: the largest x in rightFirst..rightLast whose window x-20..x-1 is bright.
      if (rightFirst <= rightLast) {
        int32_t window = 0;
        for (int i = 1; i <= kEdgeWindow; ++i) {
          window += t[rightLast - i];
        }
        for (int x = rightLast;; --x) {
          if (mean < (window >> kEdgeWindowShift)) {
            edges.right[y] = x;
            break;
          }
          if (x == rightFirst) break;
          window += t[x - 1 - kEdgeWindow] - t[x - 1];
        }
      }
    }
  });
  return edges;
}

namespace {

struct Point {
  int32_t x, y;
};

// The points of a bisector from its midpoint (j = 0) on, while they stay inside the margins.
template <typename RowOfStep>
std::vector<Point> WalkBisector(int32_t mx, int direction, RowOfStep rowOf, int width, int height) {
  std::vector<Point> points;
  for (int j = 0; j <= height; ++j) {
    const Point p{mx + direction * j, rowOf(direction * j)};
    if (p.x < kBisectorMargin || p.x > width - kBisectorMargin || p.y < kBisectorMargin ||
        p.y > height - kBisectorMargin) {
      break;
    }
    points.push_back(p);
  }
  return points;
}

PatternCircle CircleOfPattern(const BorderPoints& edges, const ChordPattern& pattern, int width,
                              int height) {
  const long double twelfth = height / 12.0L;
  int32_t x[3], r[3];
  for (int k = 0; k < 3; ++k) {
    r[k] = ClampInt(RoundToInt(twelfth * pattern.f[k]), 0, height);
    x[k] = edges.At(r[k], pattern.side[k]);
  }
  // Bisector of P1P2, walked along X with the inverse of the chord's slope; a vertical
  // chord gives an infinite slope (a bisector along its row), a chord of no length NaN.
  const int32_t mx1 = RoundToInt(0.5L * (x[0] + x[1]));
  const int32_t my1 = RoundToInt(0.5L * (r[0] + r[1]));
  const float s1 = static_cast<float>(static_cast<long double>(r[1] - r[0]) / (x[0] - x[1]));
  const std::vector<Point> first = WalkBisector(
      mx1, pattern.d1, [&](int dj) { return RoundToInt(my1 + dj / static_cast<long double>(s1)); },
      width, height);
  // Bisector of P1P3, walked with the gradient 1 / slope.
  const int32_t mx2 = RoundToInt(0.5L * (x[0] + x[2]));
  const int32_t my2 = RoundToInt(0.5L * (r[0] + r[2]));
  const float s2 = static_cast<float>(static_cast<long double>(r[2] - r[0]) / (x[2] - x[0]));
  const float g2 = static_cast<float>(1.0L / s2);
  const std::vector<Point> second = WalkBisector(
      mx2, pattern.d2, [&](int dj) { return RoundToInt(my2 - dj * static_cast<long double>(g2)); },
      width, height);

  // The first point of the second bisector (midpoint excluded) that has a point of the
  // first one in its column, at most 5 rows away; the first bisector holds at most one
  // point per column, the one of step (X - mx1) / d1.
  Point centre{mx2, my2};
  for (size_t i = 1; i < second.size(); ++i) {
    const int64_t j = static_cast<int64_t>(second[i].x - mx1) * pattern.d1;
    if (j < 1 || j >= static_cast<int64_t>(first.size())) continue;
    if (std::abs(second[i].y - first[j].y) <= kCrossingRows) {
      centre = first[j];
      break;
    }
  }
  auto distance = [&](int k) {
    const long double dx = static_cast<long double>(centre.x) - x[k];
    const long double dy = static_cast<long double>(centre.y) - r[k];
    return std::sqrt(dx * dx + dy * dy);
  };
  const long double sum = distance(1) + distance(0) + distance(2);
  return {centre.x, centre.y, RoundToInt(static_cast<long double>(kThird) * sum)};
}

}  // namespace

int MergeChannel(int a, int b, int c) {
  return MergeFast(a, b, c);
}

int ContrastLevel(int v) {
  if (v < 30) return 30;
  const int32_t root = RoundToInt(std::sqrt(static_cast<long double>(v - 30)));
  return root * root + 30;
}

DetectedCircle CircleFromPatterns(const PatternCircle (&patterns)[8], int width, int height,
                                  bool portrait) {
  int64_t sumX = 0, sumY = 0, sumRadius = 0;
  for (const PatternCircle& p : patterns) {
    sumX += p.x;
    sumY += p.y;
    sumRadius += p.radius;
  }
  // Two shots (the second counted twice) see a smaller disc; their diameter is widened.
  const long double diameterFactor = Variant.FisheyeCount == 2 ? 2.16f : 2.0f;
  int32_t centreX = RoundToInt(sumX / 8.0L);
  int32_t centreY = RoundToInt(sumY / 8.0L);
  const int32_t diameter = RoundToInt(diameterFactor * sumRadius / 8.0L);

  DetectedCircle circle;
  circle.lens =
      height > 0 ? static_cast<float>(std::floor(1000.0L * diameter / height) / 1000.0L) : 1.0f;
  if (circle.lens < 0.2 || circle.lens > 2.0) circle.lens = 1.0f;
  if (centreX < kCentreMin || centreX > width) centreX = RoundToInt(width / 2.0L);
  if (centreY < kCentreMin || centreY > height) centreY = RoundToInt(height / 2.0L);
  if (portrait) {
    circle.x = height - centreY;
    circle.y = centreX;
  } else {
    circle.x = centreX;
    circle.y = centreY;
  }
  return circle;
}

DetectedCircle CircleFromBorderPoints(const BorderPoints& edges, int width, int height,
                                      bool portrait) {
  PatternCircle patterns[8];
  for (int k = 0; k < 8; ++k) {
    patterns[k] = CircleOfPattern(edges, kPatterns[k], width, height);
  }
  return CircleFromPatterns(patterns, width, height, portrait);
}

DetectedCircle FindFisheyeCircle(const uint32_t* const shots[3], int width, int height,
                                 bool portrait) {
  return CircleFromBorderPoints(FindBorderPoints(shots, width, height), width, height, portrait);
}

namespace {

// When file k of the set differs in size from the first file, which of the two is at
// fault: the first when its data ended early and file k's did not (its header lied about
// its size), or when a third file's header agrees with file k.
bool FirstFileIsTheOddOne(int k, int count) {
  if (Engine.KeptShots[0].damaged != Engine.KeptShots[k].damaged) {
    return Engine.KeptShots[0].damaged;
  }
  if (count < 3 || k != 1) return false;
  int64_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  return ReadPictureSize(TrimBlanks(Engine.SetFileNames[1]), w1, h1) &&
         ReadPictureSize(TrimBlanks(Engine.SetFileNames[2]), w2, h2) && w1 == w2 && h1 == h2;
}

}  // namespace

bool DetectFisheyeCircle() {
  const int count = Variant.FisheyeCount == 2 ? 2 : 3;
  std::string names[3];
  for (int k = 0; k < count; ++k) {
    names[k] = TrimBlanks(Engine.SetFileNames[k]);
  }
  // The files are independent, so they are decoded side by side, one file to a band (a
  // decoder's own bands then run on its thread). They are taken in the order of the set
  // afterwards, so that the messages, the trace log and the file blamed when several are
  // bad are those of decoding one after another. Files too wide for that to fit the set's
  // memory are decoded one at a time, each when its turn comes.
  SetFileDecode files[3];
  const bool sideBySide = SetDecodesSideBySide();
  if (sideBySide) {
    ParallelBands(
        count,
        [&](int begin, int end) {
          for (int k = begin; k < end; ++k) {
            files[k] = DecodeSetFileAside(names[k]);
          }
        },
        1);
  }
  int width = 0, height = 0;
  for (int k = 0; k < count; ++k) {
    const std::string& name = names[k];
    if (!sideBySide) files[k] = DecodeSetFileAside(name);
    bool usable = KeepSetFile(k, name, std::move(files[k]));
    if (usable && k == 0) {
      width = Decoded.DecodedWidth;
      height = Decoded.DecodedHeight;
    } else if (usable && (Decoded.DecodedWidth != width || Decoded.DecodedHeight != height)) {
      if (FirstFileIsTheOddOne(k, count)) {
        RefuseSetFile(TrimBlanks(Engine.SetFileNames[0]),
                      OddFirstFileReason(width, height, Decoded.DecodedWidth, Decoded.DecodedHeight,
                                         Engine.KeptShots[0].damaged));
      } else {
        RefuseSetFile(
            name, SizeMismatchReason(Decoded.DecodedWidth, Decoded.DecodedHeight, width, height));
      }
      usable = false;
    }
    if (!usable) {
      // `Decoded` holds the last whole picture again, as after a failed decode.
      const int last = Engine.KeptShots[k].picture.Empty() ? k - 1 : k;
      if (last >= 0) RestoreKeptShot(last);
      DropKeptShots();
      return false;
    }
  }
  Decoded.DecodedWidth = Decoded.DecodedHeight = 0;
  const uint32_t* second = Engine.KeptShots[1].picture.FirstPixel();
  const uint32_t* const shots[3] = {Engine.KeptShots[0].picture.FirstPixel(), second,
                                    count == 3 ? Engine.KeptShots[2].picture.FirstPixel() : second};
  const DetectedCircle circle = FindFisheyeCircle(shots, width, height, Settings.FisheyeMode == 1);
  Engine.DetectedCircleX = circle.x;
  Engine.DetectedCircleY = circle.y;
  Engine.DetectedLens = circle.lens;
  return true;
}

}  // namespace qvx
