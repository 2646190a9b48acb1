// The viewer's tables, table arctangent, view matrix and frame renderer.
//
// In: the source picture, the frame size and ViewerRotationFixed. Out: the frame in
// ViewerBuffer. All per-pixel work is 32-bit integer arithmetic that wraps, so it is
// done on unsigned values and read back as signed where a sign matters.

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cassert>
#include <cmath>
#include <cstddef>

#include "base/constants.h"
#include "base/parallel.h"
#include "base/rounding.h"
#include "shell/viewer.h"

namespace qvx {
namespace {

// 4096 steps of the arctangent and length tables cover a quarter turn.
constexpr uint32_t kTableSteps = 4096;

// The length of (X, Z) from the length table: the longer side times the table's
// sqrt(1 + t^2) for t the shorter side's share, in 4.12 fixed point.
inline int32_t TableLength(int32_t X, int32_t Z, const int32_t* hypot) {
  const uint32_t a = X < 0 ? 0u - static_cast<uint32_t>(X) : static_cast<uint32_t>(X);
  const uint32_t b = Z < 0 ? 0u - static_cast<uint32_t>(Z) : static_cast<uint32_t>(Z);
  if (b > a)
    return static_cast<int32_t>((static_cast<uint32_t>(hypot[a * kTableSteps / b]) * b) >> 12);
  if (a == 0) return 0;
  return static_cast<int32_t>((static_cast<uint32_t>(hypot[b * kTableSteps / a]) * a) >> 12);
}

// TableAtan2, inlined into the renderer's loop.
inline int32_t AtanOf(int32_t x, int32_t y, const ViewerState& v) {
  const int32_t* t = v.ViewerAtanTable;
  const uint32_t ux = static_cast<uint32_t>(x);
  const uint32_t uy = static_cast<uint32_t>(y);
  if (x > 0) {
    if (y > 0) return t[uy * kTableSteps / (ux + uy)];
    return -t[(0u - uy) * kTableSteps / (ux - uy)];
  }
  if (x == 0) return y > 0 ? v.ViewerQuarterTurn : -v.ViewerQuarterTurn;
  if (y < 0) return t[(0u - uy) * kTableSteps / (0u - ux - uy)] - v.ViewerHalfTurn;
  return v.ViewerHalfTurn - t[uy * kTableSteps / (uy - ux)];
}

// Where one frame pixel samples: the cell offset of its lower left source pixel and the
// fractions fx, fy packed as the weight pairs of the two mixing stages.
struct Sample {
  std::ptrdiff_t offset;  // -1: the ray falls outside the source
  uint32_t weightsX;      // 16-bit pair (255 - fx, fx)
  uint32_t weightsY;      // 16-bit pair ((255 - fy) x 16, fy x 16)
};

// The bilinear mix of the four source pixels at p, p + 1, p + stride and p + stride + 1,
// per channel: a = (p00 (255 - fx) + p10 fx) >> 4, b likewise one row up, value =
// (a (255 - fy) 16 + b fy 16) >> 16. Every operand fits a signed 16-bit lane, so packed
// multiply-adds give these sums exactly. The weights sum to 255, not 256, and both
// shifts truncate, so a white area gives 253.
inline uint32_t MixSample(const uint32_t* p, std::ptrdiff_t stride, const Sample& s) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wx = _mm_set1_epi32(static_cast<int>(s.weightsX));
  const __m128i wy = _mm_set1_epi32(static_cast<int>(s.weightsY));
  // Two neighbours side by side as 16-bit lanes, paired by channel: (p00, p10) of blue,
  // green, red and the fourth byte.
  __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  __m128i upper =
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), zero);
  lower = _mm_unpacklo_epi16(lower, _mm_srli_si128(lower, 8));
  upper = _mm_unpacklo_epi16(upper, _mm_srli_si128(upper, 8));
  const __m128i a = _mm_srai_epi32(_mm_madd_epi16(lower, wx), 4);
  const __m128i b = _mm_srai_epi32(_mm_madd_epi16(upper, wx), 4);
  __m128i ab = _mm_packs_epi32(a, b);
  ab = _mm_unpacklo_epi16(ab, _mm_srli_si128(ab, 8));
  const __m128i value = _mm_srai_epi32(_mm_madd_epi16(ab, wy), 16);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(value, zero), zero);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu;
}

void RenderRows(int rowBegin, int rowEnd) {
  ViewerState& v = Viewer;
  const int32_t* m = v.ViewerRotationFixed;
  const int32_t* hypot = v.ViewerHypotTable;
  const int32_t width = v.ViewerSourceWidth;
  const int32_t height = v.ViewerSourceHeight;
  const int32_t halfWidth = width >> 1;
  const int32_t halfHeight = height >> 1;
  const std::ptrdiff_t stride = v.ViewerSourceStride / 4;
  const uint32_t* source = v.ViewerSourcePixels;
  const uint32_t m0 = static_cast<uint32_t>(m[0]);
  const uint32_t m6 = static_cast<uint32_t>(m[6]);
  const uint32_t x0 = static_cast<uint32_t>(v.ViewerXMin + 1);
  Sample samples[kViewerMaxWidth];

  for (int r = rowBegin; r < rowEnd; ++r) {
    // First the sample positions of the whole row, fetching their source lines meanwhile;
    // then the mix, which finds them in the cache.
    const uint32_t y = static_cast<uint32_t>(v.ViewerYMin + r);
    uint32_t X = m0 * x0 + static_cast<uint32_t>(m[1]) * y + static_cast<uint32_t>(m[2]);
    const int32_t Y =
        static_cast<int32_t>(static_cast<uint32_t>(m[4]) * y + static_cast<uint32_t>(m[5]));
    uint32_t Z = m6 * x0 + static_cast<uint32_t>(m[7]) * y + static_cast<uint32_t>(m[8]);
    for (int c = 0; c < v.ViewerWidth; ++c, X += m0, Z += m6) {
      const int32_t lon = AtanOf(static_cast<int32_t>(Z), static_cast<int32_t>(X), v);
      const int32_t h = TableLength(static_cast<int32_t>(X), static_cast<int32_t>(Z), hypot);
      const int32_t lat = AtanOf(h, Y, v);
      const int32_t col = (lon >> 8) + halfWidth;
      const int32_t row = (lat >> 8) + halfHeight;
      Sample& s = samples[c];
      if (col < 0 || row < 0 || col > width - 1 || row > height - 1) {
        s.offset = -1;
        continue;
      }
      const uint32_t fx = static_cast<uint32_t>(lon & 255);
      const uint32_t fy = static_cast<uint32_t>(lat & 255);
      s.offset = row * stride + col;
      s.weightsX = fx << 16 | (255 - fx);
      s.weightsY = fy * 16 << 16 | (255 - fy) * 16;
      _mm_prefetch(reinterpret_cast<const char*>(source + s.offset), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(source + s.offset + stride), _MM_HINT_T0);
    }

    uint32_t* out = v.ViewerBuffer.data() + static_cast<std::ptrdiff_t>(r) * v.ViewerWidth;
    for (int c = 0; c < v.ViewerWidth; ++c) {
      const Sample& s = samples[c];
      if (s.offset >= 0) out[c] = MixSample(source + s.offset, stride, s);
    }
  }
}

}  // namespace

int32_t TableAtan2(int32_t x, int32_t y) {
  return AtanOf(x, y, Viewer);
}

void BuildViewerTables() {
  ViewerState& v = Viewer;
  // t = (i + 1) / 4096, exact in a 32-bit float; the last step, t = 1, is a quarter turn.
  for (uint32_t i = 0; i < kTableSteps; ++i) {
    const long double t = static_cast<float>(i + 1) / 4096.0f;
    v.ViewerHypotTable[i] = RoundToInt(4096.0L * std::sqrt(t * t + 1.0L));
  }
  v.ViewerHypotTable[kTableSteps] = RoundToInt(4096.0L * std::sqrt(2.0L));

  // P source pixels per radian, a 32-bit float; angles are 256 units per source pixel.
  const long double pi = kPiF;
  const long double p = static_cast<float>(v.ViewerSourceWidth / (2.0L * pi));
  for (uint32_t i = 0; i < kTableSteps; ++i) {
    const long double t = static_cast<float>(i + 1) / 4096.0f;
    const long double ratio = t < 1.0L ? t / (1.0L - t) : INFINITY;
    v.ViewerAtanTable[i] = RoundToInt(256.0L * p * std::atan(ratio) + 0.5L);
  }
  v.ViewerAtanTable[kTableSteps] = RoundToInt(256.0L * pi * p / 2.0L + 0.5L);
  v.ViewerQuarterTurn = 64 * v.ViewerSourceWidth;
  v.ViewerHalfTurn = 128 * v.ViewerSourceWidth;
}

void SetViewerRotation(float pitch, float yaw, float focal) {
  const long double sp = std::sin(static_cast<long double>(pitch));
  const long double cp = std::cos(static_cast<long double>(pitch));
  const long double sy = std::sin(static_cast<long double>(yaw));
  const long double cy = std::cos(static_cast<long double>(yaw));
  float* r = Viewer.ViewerRotation;
  const long double rows[9] = {cy, sy * sp, sy * cp, 0.0L, cp, -sp, -sy, cy * sp, cy * cp};
  for (int i = 0; i < 9; ++i)
    r[i] = static_cast<float>(rows[i]);
  for (int i : {0, 1, 3, 4, 6, 7})
    r[i] = static_cast<float>(r[i] / static_cast<long double>(focal));
}

void RenderViewerFrame() {
  const ViewerState& v = Viewer;
  if (v.ViewerSourcePixels == nullptr || v.ViewerSourceWidth <= 0 || v.ViewerSourceHeight <= 0)
    return;
  assert(v.ViewerWidth > 0 && v.ViewerWidth <= kViewerMaxWidth && v.ViewerHeight > 0 &&
         v.ViewerHeight <= kViewerMaxHeight &&
         "RenderViewerFrame: the frame size must be one of SetViewerSizeFromIndex's sizes");
  ParallelBands(v.ViewerHeight, RenderRows);
}

}  // namespace qvx
