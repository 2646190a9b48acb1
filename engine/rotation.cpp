#include "engine/rotation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/constants.h"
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

struct SquareToRect {
  const uint32_t* square;
  uint32_t* rect;
};

// One quadrant of the quick rotation and its three mirror images. For a quadrant pixel
// (n, y) = 1..R the rotated offset (dx, dy) is found once and serves four destinations.
class QuickRotation {
 public:
  QuickRotation(int side, float angleRadians, const SquareToRect* targets, int targetCount)
      : s_(side),
        r_(side >> 1),
        limit_(side - 3),
        angle_(angleRadians),
        targets_(targets),
        target_count_(targetCount) {}

  int HalfSize() const { return r_; }

  // Destinations drawn onto the limit line (column or row S - 3) are written by many
  // quadrant pixels; the last write wins. A quadrant index v can send a destination
  // there when R + v or R + 1 - v reaches S - 3.
  bool MayReachLimit(int v) const { return r_ + v >= limit_ || r_ + 1 - v >= limit_; }

  // Runs the four copies of quadrant pixel (n, y). With `limitLine` false only the
  // copies whose destination lies off the limit lines are made (each such destination
  // has exactly one writer, so any order gives the same picture); with `limitLine` true
  // only the others, which must then run in the original order.
  void CopyQuadrants(int n, int y, bool limitLine) const {
    // r and the polar angle plus the rotate angle are held as 32-bit floats.
    const float r =
        static_cast<float>(std::sqrt(static_cast<double>(int64_t{n} * n + int64_t{y} * y)));
    const float a = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(n)) +
                                       static_cast<double>(angle_));
    const int dx = RoundToInt(static_cast<double>(r) * std::cos(static_cast<double>(a)));
    const int dy = RoundToInt(static_cast<double>(r) * std::sin(static_cast<double>(a)));
    const int R = r_;
    Copy(R + dx, R + dy, R + n, R + y, limitLine);
    Copy(R + 1 - dx, R + 1 - dy, R + 1 - n, R + 1 - y, limitLine);
    Copy(R + dy, R + 1 - dx, R + y, R + 1 - n, limitLine);
    Copy(R + 1 - dy, R + dx, R + 1 - y, R + n, limitLine);
  }

 private:
  void Copy(int srcCol, int srcRow, int dstCol, int dstRow, bool limitLine) const {
    dstCol = ClampInt(dstCol, 1, limit_);
    dstRow = ClampInt(dstRow, 1, limit_);
    if ((dstCol == limit_ || dstRow == limit_) != limitLine) return;
    srcCol = ClampInt(srcCol, 3, limit_);
    srcRow = ClampInt(srcRow, 3, limit_);
    const size_t src = static_cast<size_t>(srcRow) * s_ + srcCol;
    const size_t dst = static_cast<size_t>(dstRow) * s_ + dstCol;
    for (int t = 0; t < target_count_; ++t)
      targets_[t].rect[dst] = targets_[t].square[src];
  }

  int s_;
  int r_;
  int limit_;
  float angle_;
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
    // Every destination off the limit lines has one writer: split the quadrant by n.
    ParallelBands(half, [&](int begin, int end) {
      for (int n = begin + 1; n <= end; ++n) {
        for (int y = 1; y <= half; ++y)
          rotation.CopyQuadrants(n, y, false);
      }
    });
    // The limit lines in the original order, n outer, y inner, copies 1 to 4.
    std::vector<int> limit_ys;
    for (int y = 1; y <= half; ++y) {
      if (rotation.MayReachLimit(y)) limit_ys.push_back(y);
    }
    for (int n = 1; n <= half; ++n) {
      if (rotation.MayReachLimit(n)) {
        for (int y = 1; y <= half; ++y)
          rotation.CopyQuadrants(n, y, true);
      } else {
        for (int y : limit_ys)
          rotation.CopyQuadrants(n, y, true);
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

  int first = 1, last = 3;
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
    std::copy_n(rect.FirstPixel(), Engine.FisheyeBytes / 4, square.FirstPixel());
  }
  Engine.ProjectionMode = 0;

  ComposePanorama();
  ResetStitchAdjustments();
  Engine.BusyFlag = 0;
}

}  // namespace qvx
