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

TEST(CommittedRotation, BakesTheWorkAreaTurnIntoTheSelectedSquares) {
  for (int multi : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "multi " << multi);
    test::RecordingHost host;
    constexpr int s = 16;
    SetUpPatternedSet(s);
    Engine.MultiMode = multi;
    Engine.WorkArea = kWorkAreaRect2;
    Engine.FisheyeRotateAngle[0] = 25.0f;  // not the work area's angle: unused
    host.Clear();

    CommitFisheyeRotation();

    for (int k = 1; k <= 3; ++k) {
      const bool selected = multi == 1 || k == 2;
      for (int r = 0; r < s; ++r) {
        for (int c = 0; c < s; ++c) {
          // Angle 0 resamples every pixel whose 4 x 4 block lies inside the square onto
          // itself (the fourth byte stays the rectangle's); the others keep their value.
          const bool inside = c >= 1 && c <= s - 3 && r >= 1 && r <= s - 3;
          const uint32_t rect = !selected ? kUntouched
                                : inside  ? CoordinatePixel(c, r, 0)
                                          : kUntouched;
          ASSERT_EQ(Pixel(WorkRectOf(k), c, r), rect) << k << " at " << c << "," << r;
          ASSERT_EQ(Pixel(FisheyeSquareOf(k), c, r), selected ? rect : CoordinatePixel(c, r, k));
        }
      }
    }
    for (float angle : Engine.FisheyeRotateAngle)
      EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(Engine.BusyFlag, 0);
    EXPECT_EQ(Engine.ProjectionMode, 0);
    EXPECT_EQ(host.Count("status  transform ff0000 ffffff"), 1);
    EXPECT_EQ(host.Count("panel 3 4003 0.00"), 1);
  }
}

TEST(CommittedRotation, AgreesWithTheQuickRotation) {
  test::RecordingHost host;
  constexpr int s = 64, half = s / 2;
  test::SetUpSet(s);
  // Blue rises to the right, green upwards: a turn the wrong way or about another centre
  // shows at once.
  test::FillPicture(FisheyeSquareOf(1), [](int c, int r) {
    return static_cast<uint32_t>((2 * c + 40) | (2 * r + 40) << 8);
  });
  Engine.WorkArea = kWorkAreaRect1;
  Engine.FisheyeRotateAngle[0] = 30.0f;
  RotateFisheyeSquare();
  const std::vector<uint32_t> quick = Cells(WorkRectOf(1));

  CommitFisheyeRotation();

  for (int r = 0; r < s; ++r) {
    for (int c = 0; c < s; ++c) {
      if (std::hypot(c - half + 0.5, r - half + 0.5) > half - 4) continue;
      const uint32_t q = quick[r * s + c], f = Pixel(FisheyeSquareOf(1), c, r);
      for (int lane = 0; lane < 2; ++lane) {
        EXPECT_NEAR(static_cast<int>(q >> (8 * lane) & 0xFF),
                    static_cast<int>(f >> (8 * lane) & 0xFF), 6)
            << c << "," << r << " lane " << lane;
      }
    }
  }
}

}  // namespace
}  // namespace qvx
