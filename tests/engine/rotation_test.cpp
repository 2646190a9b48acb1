#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/constants.h"
#include "base/parallel.h"
#include "base/rounding.h"
#include "engine/rotation.h"
#include "engine/state.h"
#include "platform/process.h"
#include "tests/engine/corrections_fixture.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

using test::Cells;
using test::CoordinatePixel;
using test::Pixel;

constexpr uint32_t kUntouched = 0x00ABCDEF;

// Squares hold coordinate patterns tagged with their number, rectangles kUntouched.
void SetUpPatternedSet(int s) {
  test::SetUpSet(s);
  for (int k = 1; k <= 3; ++k) {
    test::FillPicture(FisheyeSquareOf(k), [k](int c, int r) { return CoordinatePixel(c, r, k); });
    test::FillPicture(WorkRectOf(k), [](int, int) { return kUntouched; });
  }
}

TEST(QuickRotation, AngleZeroCopiesTheSquareWithinTheLimits) {
  for (int s : {10, 11}) {
    for (int multi : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "S " << s << " multi " << multi);
      test::RecordingHost host;
      SetUpPatternedSet(s);
      Engine.MultiMode = multi;
      Engine.WorkArea = kWorkAreaRect1;
      // Only the work area's angle counts, also for the other rectangles in multi mode.
      Engine.FisheyeRotateAngle[1] = 17.0f;
      Engine.FisheyeRotateAngle[2] = -40.0f;

      RotateFisheyeSquare();

      EXPECT_EQ(platform::CurrentProcessPriority(), platform::PriorityClass::Normal);
      for (int k = 1; k <= 3; ++k) {
        const bool turned = multi == 1 || k == 1;
        for (int r = 0; r < s; ++r) {
          for (int c = 0; c < s; ++c) {
            const bool inside = c >= 1 && c <= s - 3 && r >= 1 && r <= s - 3;
            const uint32_t expected =
                turned && inside ? CoordinatePixel(std::max(c, 3), std::max(r, 3), k) : kUntouched;
            ASSERT_EQ(Pixel(WorkRectOf(k), c, r), expected)
                << "rect " << k << " at " << c << "," << r;
            ASSERT_EQ(Pixel(FisheyeSquareOf(k), c, r), CoordinatePixel(c, r, k));
          }
        }
      }
    }
  }
}

TEST(QuickRotation, PositiveAngleTurnsClockwiseOnScreen) {
  test::RecordingHost host;
  constexpr int s = 41, half = s / 2;
  test::SetUpSet(s);
  Engine.WorkArea = kWorkAreaRect2;
  Engine.FisheyeRotateAngle[1] = 90.0f;
  // A 3 x 3 marker ten pixels right of the centre (rows grow upwards).
  for (int r = half - 1; r <= half + 1; ++r) {
    for (int c = half + 9; c <= half + 11; ++c)
      FisheyeSquareOf(2).At(c + 1, r + 1) = 0xFF;
  }

  RotateFisheyeSquare();

  double sum_c = 0, sum_r = 0;
  int count = 0;
  for (int r = 0; r < s; ++r) {
    for (int c = 0; c < s; ++c) {
      if (Pixel(WorkRectOf(2), c, r) == 0xFF) sum_c += c, sum_r += r, ++count;
    }
  }
  ASSERT_GT(count, 0);
  // Clockwise: the marker ends up ten pixels below the centre. The quadrants turn about
  // neighbouring pixels (R or R + 1), so a quarter turn lands within two pixels.
  EXPECT_NEAR(sum_c / count, half, 2.5);
  EXPECT_NEAR(sum_r / count, half - 10, 2.5);
  for (int k : {1, 3}) {
    EXPECT_EQ(Cells(WorkRectOf(k)), std::vector<uint32_t>(WorkRectOf(k).CellCount(), 0u));
  }
}

// The quick rotation as one plain loop: quadrant pixel by quadrant pixel, copies 1 to 4.
std::vector<uint32_t> ReferenceQuickRotation(const PixelImage& square, const PixelImage& rect,
                                             float degrees) {
  std::vector<uint32_t> out = Cells(rect);
  const int s = square.Width(), half = s >> 1;
  const float angle = degrees * kDegToRadQuick;
  const auto copy = [&](int sc, int sr, int dc, int dr) {
    sc = ClampInt(sc, 3, s - 3), sr = ClampInt(sr, 3, s - 3);
    dc = ClampInt(dc, 1, s - 3), dr = ClampInt(dr, 1, s - 3);
    out[dr * s + dc] = Pixel(square, sc, sr);
  };
  for (int n = 1; n <= half; ++n) {
    for (int y = 1; y <= half; ++y) {
      const float r = static_cast<float>(std::sqrt(double(n * n + y * y)));
      const float a = static_cast<float>(std::atan2(double(y), double(n)) + double(angle));
      const int dx = RoundToInt(double(r) * std::cos(double(a)));
      const int dy = RoundToInt(double(r) * std::sin(double(a)));
      copy(half + dx, half + dy, half + n, half + y);
      copy(half + 1 - dx, half + 1 - dy, half + 1 - n, half + 1 - y);
      copy(half + dy, half + 1 - dx, half + y, half + 1 - n);
      copy(half + 1 - dy, half + dx, half + 1 - y, half + n);
    }
  }
  return out;
}

TEST(QuickRotation, MatchesThePlainLoopOnEveryCoreCount) {
  // Small and large angles, a side with many bands of quadrant tiles, and turns so large
  // that a float holds the angle only to a thousandth of a radian.
  for (int s : {6, 7, 64, 301}) {
    for (float degrees : {23.7f, -151.2f, 0.01f, 3600.5f, 1.0e6f}) {
      SCOPED_TRACE(testing::Message() << "S " << s << " angle " << degrees);
      std::vector<uint32_t> results[2];
      for (int workers : {1, WorkerCount()}) {
        const int default_workers = WorkerCount();
        SetWorkerCount(workers);
        test::RecordingHost host;
        test::SetUpSet(s);
        for (int k = 1; k <= 3; ++k) {
          test::FillRandom(FisheyeSquareOf(k), 10 + k);
          test::FillRandom(WorkRectOf(k), 20 + k);
        }
        Engine.MultiMode = 1;
        Engine.WorkArea = kWorkAreaRect3;
        Engine.FisheyeRotateAngle[2] = degrees;
        const std::vector<uint32_t> expected =
            ReferenceQuickRotation(FisheyeSquareOf(1), WorkRectOf(1), degrees);

        RotateFisheyeSquare();

        EXPECT_EQ(Cells(WorkRectOf(1)), expected);
        results[workers == 1 ? 0 : 1] = Cells(WorkRectOf(3));
        SetWorkerCount(default_workers);
      }
      EXPECT_EQ(results[0], results[1]);
    }
  }
}

}  // namespace
}  // namespace qvx

namespace qvx {
namespace {

TEST(QuickRotation, AngleThatIsNotANumberStaysInsideThePicture) {
  for (float degrees : {std::nanf(""), INFINITY, -INFINITY, 1.0e30f}) {
    SCOPED_TRACE(testing::Message() << "angle " << degrees);
    test::RecordingHost host;
    constexpr int s = 20;
    SetUpPatternedSet(s);
    Engine.FisheyeRotateAngle[0] = degrees;

    RotateFisheyeSquare();

    // Every pixel is either untouched or a square pixel from within the source limits.
    for (int r = 0; r < s; ++r) {
      for (int c = 0; c < s; ++c) {
        const uint32_t v = Pixel(WorkRectOf(1), c, r);
        if (v == kUntouched) continue;
        const int col = (v & 0xFFFFFF) % 1000, row = (v & 0xFFFFFF) / 1000;
        ASSERT_TRUE(col >= 3 && col <= s - 3 && row >= 3 && row <= s - 3) << c << "," << r;
      }
    }
  }
}

}  // namespace
}  // namespace qvx
