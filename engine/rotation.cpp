#include "engine/rotation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/constants.h"
#include "base/nearest_trig.h"
#include "base/parallel.h"
#include "base/rounding.h"
#include "engine/compose.h"
#include "engine/host.h"
#include "engine/projection.h"
#include "engine/remap.h"
#include "engine/state.h"
#include "platform/process.h"

namespace qvx {
namespace {

// The quick rotation clamps source positions to 3..S-3 and destinations to 1..S-3; below
// this side the source range is empty and nothing is copied.
constexpr int kMinQuickRotationSide = 6;

// The rectangle whose angle the quick rotation uses and which it writes when single:
// work area 2 is rectangle 1, 3 is rectangle 2, any other value rectangle 3.
int QuickRotationRect(int workArea) {
  return workArea == kWorkAreaRect1 ? 1 : (workArea == kWorkAreaRect2 ? 2 : 3);
}

// The rotated offset of a quadrant pixel (n, y), n, y >= 1: dx = round(r cos a),
// dy = round(r sin a), where r = |(n, y)| and a = the polar angle of (n, y) plus the
// rotate angle phi are each held as 32-bit floats.
//
// Exactly, r cos a = n cos phi - y sin phi and r sin a = n sin phi + y cos phi; holding r
// and a as floats moves the values by less than `margin` pixels (relative errors of
// 2^-24 in r and in a). So wherever the exact value lies farther than the margin from a
// half-integer, its rounding is the result, and a fixed-point product of n and y with
// cos phi and sin phi finds it without a library call. Only the few pixels near a
// half-integer (about 0.2 % at S = 3000) take the library functions.
class RotatedOffsets {
 public:
  RotatedOffsets(float angle, int half) : angle_(angle) {
    const double phi = angle;
    cos_phi_ = RoundToInt(std::cos(phi) * kOne);
    sin_phi_ = RoundToInt(std::sin(phi) * kOne);
    // Float rounding of r and a (relative 2^-24 each, a up to pi / 2 + |phi|), the library
    // functions' last bits, and the fixed-point products (half a unit of 2^-30 per factor),
    // taken twice over.
    const double max_length = std::sqrt(2.0) * (half + 1);
    const double margin =
        2 * (max_length * 1.2e-7 * (2.6 + std::abs(phi)) + 2.0 * half / kOne) + 1e-9;
    margin_ = margin < 0.5 ? RoundToInt(margin * kOne) + 1 : kOne;
  }

  // The fixed-point values of quadrant pixel (n, y): x and v are (r cos a + 1/2) and
  // (r sin a + 1/2) in units of 2^-30. Walks add StepN or StepY per pixel.
  int64_t X(int n, int y) const { return n * cos_phi_ - y * sin_phi_ + kOne / 2; }
  int64_t V(int n, int y) const { return n * sin_phi_ + y * cos_phi_ + kOne / 2; }
  int64_t XStepN() const { return cos_phi_; }
  int64_t VStepN() const { return sin_phi_; }
  int64_t XStepY() const { return -sin_phi_; }
  int64_t VStepY() const { return cos_phi_; }

  // dx and dy of quadrant pixel (n, y) whose fixed-point values are x and v.
  void Resolve(int n, int y, int64_t x, int64_t v, int* dx, int* dy) const {
    if (FarFromHalf(x) && FarFromHalf(v)) {
      *dx = static_cast<int>(x >> kFractionBits);
      *dy = static_cast<int>(v >> kFractionBits);
      return;
    }
    const float r =
        static_cast<float>(std::sqrt(static_cast<double>(int64_t{n} * n + int64_t{y} * y)));
    const float a = NearestPolarAnglePlus(y, n, angle_);
    // A rotate angle that is not a number (from a damaged settings file) gives the
    // integer indefinite; limiting it keeps the position arithmetic in range.
    *dx = ClampInt(RoundToInt(static_cast<double>(r) * std::cos(static_cast<double>(a))),
                   -kMaxOffset, kMaxOffset);
    *dy = ClampInt(RoundToInt(static_cast<double>(r) * std::sin(static_cast<double>(a))),
                   -kMaxOffset, kMaxOffset);
  }

  void Get(int n, int y, int* dx, int* dy) const { Resolve(n, y, X(n, y), V(n, y), dx, dy); }

 private:
  static constexpr int kFractionBits = 30;
  static constexpr int64_t kOne = int64_t{1} << kFractionBits;
  // Beyond any offset of a picture side the work images allow (2^29).
  static constexpr int32_t kMaxOffset = 1 << 29;

  bool FarFromHalf(int64_t shifted) const {
    const int64_t fraction = shifted & (kOne - 1);
    return fraction > margin_ && fraction < kOne - margin_;
  }

  float angle_;
  int64_t cos_phi_;
  int64_t sin_phi_;
  int64_t margin_;
};

struct SquareToRect {
  const uint32_t* square;
  uint32_t* rect;
};

// The quick rotation: for each quadrant pixel (n, y) = 1..R one rotated offset (dx, dy)
// serves four copies, one per quadrant, from the fisheye square to the working rectangle
// (to each of the targets). Source positions are limited to 3..S - 3 and destinations to
// 1..S - 3, so copies beyond the picture are drawn onto the limit lines.
class QuickRotation {
 public:
  QuickRotation(int side, float angleRadians, const SquareToRect* targets, int targetCount)
      : s_(side),
        r_(side >> 1),
        limit_(side - 3),
        offsets_(angleRadians, side >> 1),
        targets_(targets),
        target_count_(targetCount) {}

  int HalfSize() const { return r_; }

  // Destinations drawn onto the limit line (column or row S - 3) are written by many
  // quadrant pixels; the last write wins. A quadrant index v can send a destination
  // there when R + v or R + 1 - v reaches S - 3.
  bool MayReachLimit(int v) const { return r_ + v >= limit_ || r_ + 1 - v >= limit_; }

  // Copies 1 and 2 of the quadrant pixels (n, y), y = yFirst..yLast, whose destinations
  // lie off the limit lines: destination rows R + y and R + 1 - y, walked column by
  // column. Each such destination has exactly one writer, so the order is free.
  void CopyRowsOfQuadrants1And2(int yFirst, int yLast) const {
    const int R = r_;
    for (int y = yFirst; y <= yLast; ++y) {
      // Copy 1 writes (R + n, R + y), copy 2 (R + 1 - n, R + 1 - y).
      const int last1 = OffLimit(R + y) ? std::min(r_, limit_ - 1 - R) : 0;
      const int first2 = OffLimit(R + 1 - y) ? std::max(1, R + 2 - limit_) : r_ + 1;
      const size_t row1 = Dst(R + y);
      const size_t row2 = Dst(R + 1 - y);
      int64_t x = offsets_.X(1, y), v = offsets_.V(1, y);
      for (int n = 1; n <= r_; ++n, x += offsets_.XStepN(), v += offsets_.VStepN()) {
        int dx, dy;
        offsets_.Resolve(n, y, x, v, &dx, &dy);
        if (n <= last1) CopyTo(row1 + R + n, R + dx, R + dy);
        if (n >= first2) CopyTo(row2 + R + 1 - n, R + 1 - dx, R + 1 - dy);
      }
    }
  }

  // Copies 3 and 4 likewise, n = nFirst..nLast: copy 3 writes (R + y, R + 1 - n), copy 4
  // (R + 1 - y, R + n).
  void CopyRowsOfQuadrants3And4(int nFirst, int nLast) const {
    const int R = r_;
    for (int n = nFirst; n <= nLast; ++n) {
      const int last3 = OffLimit(R + 1 - n) ? std::min(r_, limit_ - 1 - R) : 0;
      const int first4 = OffLimit(R + n) ? std::max(1, R + 2 - limit_) : r_ + 1;
      const size_t row3 = Dst(R + 1 - n);
      const size_t row4 = Dst(R + n);
      int64_t x = offsets_.X(n, 1), v = offsets_.V(n, 1);
      for (int y = 1; y <= r_; ++y, x += offsets_.XStepY(), v += offsets_.VStepY()) {
        int dx, dy;
        offsets_.Resolve(n, y, x, v, &dx, &dy);
        if (y <= last3) CopyTo(row3 + R + y, R + dy, R + 1 - dx);
        if (y >= first4) CopyTo(row4 + R + 1 - y, R + 1 - dy, R + dx);
      }
    }
  }

  // The copies of quadrant pixel (n, y) whose destinations lie on the limit lines, in
  // the order 1 to 4. Many quadrant pixels draw onto these lines and the last write wins,
  // so callers run them in the original order, n outer, y inner.
  void CopyOntoLimitLines(int n, int y) const {
    int dx, dy;
    offsets_.Get(n, y, &dx, &dy);
    const int R = r_;
    CopyIfOnLimitLine(R + dx, R + dy, R + n, R + y);
    CopyIfOnLimitLine(R + 1 - dx, R + 1 - dy, R + 1 - n, R + 1 - y);
    CopyIfOnLimitLine(R + dy, R + 1 - dx, R + y, R + 1 - n);
    CopyIfOnLimitLine(R + 1 - dy, R + dx, R + 1 - y, R + n);
  }

 private:
  // A copy whose destination, drawn onto 1..S - 3, lies on column or row S - 3.
  void CopyIfOnLimitLine(int srcCol, int srcRow, int dstCol, int dstRow) const {
    dstCol = ClampInt(dstCol, 1, limit_);
    dstRow = ClampInt(dstRow, 1, limit_);
    if (dstCol == limit_ || dstRow == limit_) CopyTo(Dst(dstRow) + dstCol, srcCol, srcRow);
  }

  // Whether a destination column or row index, always 1 or more, stays below the limit.
  bool OffLimit(int index) const { return index < limit_; }
  // The cell index of destination row `row`, column 0.
  size_t Dst(int row) const { return static_cast<size_t>(row) * s_; }

  // Copies the source pixel (column, row), limited to 3..S - 3, to destination cell `dst`.
  void CopyTo(size_t dst, int srcCol, int srcRow) const {
    const size_t src = static_cast<size_t>(ClampInt(srcRow, 3, limit_)) * s_ +
                       static_cast<size_t>(ClampInt(srcCol, 3, limit_));
    for (int t = 0; t < target_count_; ++t)
      targets_[t].rect[dst] = targets_[t].square[src];
  }

  int s_;
  int r_;
  int limit_;
  RotatedOffsets offsets_;
  const SquareToRect* targets_;
  int target_count_;
};

}  // namespace

void RotateFisheyeSquare() {
  platform::SetProcessPriority(platform::PriorityClass::High);
  const int rect = QuickRotationRect(Engine.WorkArea);
  const float angle = Engine.FisheyeRotateAngle[rect - 1] * kDegToRadQuick;
  const int s = Engine.FisheyeSize;

  SquareToRect targets[3];
  int target_count = 0;
  for (int k = 1; k <= 3; ++k) {
    if (Engine.MultiMode == 1 || k == rect) {
      targets[target_count++] = {FisheyeSquareOf(k).FirstPixel(), WorkRectOf(k).FirstPixel()};
    }
  }

  if (s >= kMinQuickRotationSide) {
    const QuickRotation rotation(s, angle, targets, target_count);
    const int half = rotation.HalfSize();
    // Off the limit lines, in bands over every core: one pass per pair of quadrants, so
    // that every copy writes its destination rows from left to right.
    ParallelBands(half,
                  [&](int begin, int end) { rotation.CopyRowsOfQuadrants1And2(begin + 1, end); });
    ParallelBands(half,
                  [&](int begin, int end) { rotation.CopyRowsOfQuadrants3And4(begin + 1, end); });
    // The limit lines in the original order, n outer, y inner, copies 1 to 4.
    std::vector<int> limit_ys;
    for (int y = 1; y <= half; ++y) {
      if (rotation.MayReachLimit(y)) limit_ys.push_back(y);
    }
    for (int n = 1; n <= half; ++n) {
      if (rotation.MayReachLimit(n)) {
        for (int y = 1; y <= half; ++y)
          rotation.CopyOntoLimitLines(n, y);
      } else {
        for (int y : limit_ys)
          rotation.CopyOntoLimitLines(n, y);
      }
    }
  }

  ComposePanorama();
  platform::SetProcessPriority(platform::PriorityClass::Normal);
}

void CommitFisheyeRotation() {
  Engine.BusyFlag = 1;
  TransformFisheyes(1);
}

void TransformFisheyes(int32_t mode) {
  Engine.BusyFlag = 1;
  TheHost().SetStatusField(" transform", Rgb(255, 0, 0), Rgb(255, 255, 255));

  const int s = Engine.FisheyeSize;
  RemapJob.DstWidth = RemapJob.DstHeight = s;
  RemapJob.SrcWidth = RemapJob.SrcHeight = s;
  RemapJob.DstStride = RemapJob.SrcStride = 4 * s;

  int first = 1, last = RectangleCount();
  if (Engine.MultiMode == 0) {
    first = last = RectOfWorkArea(Engine.WorkArea);
    if (first == 0) last = -1;
  }
  for (int k = first; k <= last; ++k) {
    PixelImage& square = FisheyeSquareOf(k);
    PixelImage& rect = WorkRectOf(k);
    Engine.ProjectionMode = mode;
    RemapJob.DstPixels = rect.FirstPixel();
    RemapJob.SrcPixels = square.FirstPixel();
    RemapImage(RemapJob);
    ParallelCopy(rect.FirstPixel(), Engine.FisheyeBytes / 4, square.FirstPixel());
  }
  Engine.ProjectionMode = 0;

  ComposePanorama();
  ResetStitchAdjustments();
  Engine.BusyFlag = 0;
}

}  // namespace qvx
