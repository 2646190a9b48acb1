// The viewer's tables, table arctangent, view matrix and frame renderer.
//
// In: the source picture, the frame size and ViewerRotationFixed. Out: the frame in
// ViewerBuffer. All per-pixel work is 32-bit integer arithmetic that wraps, so it is
// done on unsigned values and read back as signed where a sign matters.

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

// The bilinear mix of one 8-bit channel at `shift`: weights 255 - f and f in each
// direction (they sum to 255, not 256), so a white area gives 253.
inline uint32_t MixChannel(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, int shift,
                           const int32_t* wx0, const int32_t* wx1, int32_t fy) {
  const int32_t a = (wx0[(p00 >> shift) & 255] + wx1[(p10 >> shift) & 255]) >> 4;
  const int32_t b = (wx0[(p01 >> shift) & 255] + wx1[(p11 >> shift) & 255]) >> 4;
  return static_cast<uint32_t>((a * (255 - fy) * 16 + b * fy * 16) >> 16);
}

void RenderRows(int rowBegin, int rowEnd) {
  ViewerState& v = Viewer;
  const int32_t* m = v.ViewerRotationFixed;
  const int32_t* hypot = v.ViewerHypotTable;
  const int32_t* products = v.ViewerProductTable.data();
  const int32_t width = v.ViewerSourceWidth;
  const int32_t height = v.ViewerSourceHeight;
  const int32_t halfWidth = width >> 1;
  const int32_t halfHeight = height >> 1;
  const std::ptrdiff_t stride = v.ViewerSourceStride / 4;
  const uint32_t* source = v.ViewerSourcePixels;
  const uint32_t m0 = static_cast<uint32_t>(m[0]);
  const uint32_t m6 = static_cast<uint32_t>(m[6]);
  const uint32_t x0 = static_cast<uint32_t>(v.ViewerXMin + 1);

  for (int r = rowBegin; r < rowEnd; ++r) {
    const uint32_t y = static_cast<uint32_t>(v.ViewerYMin + r);
    uint32_t X = m0 * x0 + static_cast<uint32_t>(m[1]) * y + static_cast<uint32_t>(m[2]);
    const int32_t Y =
        static_cast<int32_t>(static_cast<uint32_t>(m[4]) * y + static_cast<uint32_t>(m[5]));
    uint32_t Z = m6 * x0 + static_cast<uint32_t>(m[7]) * y + static_cast<uint32_t>(m[8]);
    uint32_t* out = v.ViewerBuffer.data() + static_cast<std::ptrdiff_t>(r) * v.ViewerWidth;

    for (int c = 0; c < v.ViewerWidth; ++c, X += m0, Z += m6) {
      const int32_t lon = TableAtan2(static_cast<int32_t>(Z), static_cast<int32_t>(X));
      const int32_t lat =
          TableAtan2(TableLength(static_cast<int32_t>(X), static_cast<int32_t>(Z), hypot), Y);
      const int32_t col = (lon >> 8) + halfWidth;
      const int32_t row = (lat >> 8) + halfHeight;
      if (col < 0 || row < 0 || col > width - 1 || row > height - 1) continue;

      const int32_t fx = lon & 255;
      const int32_t fy = lat & 255;
      const uint32_t* p = source + row * stride + col;
      const uint32_t p00 = p[0], p10 = p[1], p01 = p[stride], p11 = p[stride + 1];
      // Rows 255 - fx and fx of the product table: every byte value times that weight.
      const int32_t* wx0 = products + (255 - fx) * 256;
      const int32_t* wx1 = products + fx * 256;
      out[c] = MixChannel(p00, p10, p01, p11, 0, wx0, wx1, fy) |
               MixChannel(p00, p10, p01, p11, 8, wx0, wx1, fy) << 8 |
               MixChannel(p00, p10, p01, p11, 16, wx0, wx1, fy) << 16;
    }
  }
}

}  // namespace

int32_t TableAtan2(int32_t x, int32_t y) {
  const int32_t* t = Viewer.ViewerAtanTable;
  const uint32_t ux = static_cast<uint32_t>(x);
  const uint32_t uy = static_cast<uint32_t>(y);
  if (x > 0) {
    if (y > 0) return t[uy * kTableSteps / (ux + uy)];
    return -t[(0u - uy) * kTableSteps / (ux - uy)];
  }
  if (x == 0) return y > 0 ? Viewer.ViewerQuarterTurn : -Viewer.ViewerQuarterTurn;
  if (y < 0) return t[(0u - uy) * kTableSteps / (0u - ux - uy)] - Viewer.ViewerHalfTurn;
  return Viewer.ViewerHalfTurn - t[uy * kTableSteps / (uy - ux)];
}

void BuildViewerTables() {
  ViewerState& v = Viewer;
  // t = (i + 1) / 4096, exact in a 32-bit float; the last step, t = 1, is a quarter turn.
  for (uint32_t i = 0; i < kTableSteps; ++i) {
    const long double t = static_cast<float>(i + 1) / 4096.0f;
    v.ViewerHypotTable[i] = RoundToInt(4096.0L * std::sqrt(t * t + 1.0L));
  }
  v.ViewerHypotTable[kTableSteps] = RoundToInt(4096.0L * std::sqrt(2.0L));

  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b)
      v.ViewerProductTable[a * 256 + b] = a * b;
  }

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
  ParallelBands(v.ViewerHeight, RenderRows);
}

}  // namespace qvx
