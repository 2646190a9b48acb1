// The sphere and rotation mappers hold every sine, cosine and arctangent as the float
// nearest to its true value: checked against an extended-precision evaluation of the same
// float arithmetic, at the pixels where a neighbouring float moved the sampled block and
// over every pixel of a 1200-pixel rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/constants.h"
#include "base/rounding.h"
#include "engine/projection.h"
#include "engine/remap.h"
#include "engine/state.h"
#include "tests/support/recording_host.h"
#include "tests/support/reference_trig.h"

namespace qvx {
namespace {

constexpr int kSide = 1200;
constexpr float kCentre = kSide / 2.0f - 0.5f;  // both centres of a square RemapImage run

// Trigonometry by the reference: long double, rounded once to float.
constexpr auto Sin = test::SinReference;
constexpr auto Cos = test::CosReference;
constexpr auto Atan = test::AtanReference;
constexpr auto Atan2 = test::Atan2Reference;

SourceOffset SphereReference(float dx, float dy) {
  const float lon = dx * Engine.RadiansPerPixel;
  const float lat = Engine.HalfPi - dy * Engine.RadiansPerPixel;
  const float a = Sin(lon) * Sin(lat);
  const float b = Cos(lat);
  const float c = Cos(lon) * Sin(lat);
  const float m = std::sqrt(a * a + b * b);
  const float q = Atan(m / c);
  return {a * Engine.FisheyeScaleX * q / m, b * Engine.FisheyeScaleY * q / m};
}

SourceOffset RotateReference(float dx, float dy) {
  const float angle =
      Engine.FisheyeRotateAngle[RectOfWorkArea(Engine.WorkArea) - 1] * kDegToRadCommit;
  if (dx == 0.0f && dy == 0.0f) return {0.0f, 0.0f};
  const float r = std::sqrt(dx * dx + dy * dy);
  const float turned = Atan2(dy, dx) + angle;
  return {r * Cos(turned), r * Sin(turned)};
}

// A set of 1600 x 1200 pictures as the main window leaves it: squares of 1200 pixels, the
// angle range 2 pi, the default distances; rectangle 1 in the work area.
class MapperRounding : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine.PanoramaWidth = 2 * kSide;
    Engine.AngleRange = kTwoPiF;
    Engine.DistanceHorz = 1.0f;
    Engine.DistanceVert = 1.02f;
    UpdateProjectionScales();
    Engine.WorkArea = kWorkAreaRect1;
  }

  test::RecordingHost host_;
};

// Pixels of the square where a neighbour of the nearest float (from the C library's float
// functions) moved the rounded sample position, with the position the nearest floats give.
TEST_F(MapperRounding, HardPixelsSampleWhereTheNearestFloatsSay) {
  struct Case {
    int mode;
    float setting;  // DistanceVert for mode 0, the rotate angle in degrees for mode 1
    int x, y;
    int ix, iy;
  } cases[] = {
      // The arctangent of 0x1.f89226p+1 one float low put the row at 104.50003, not 104.49997.
      {kProjectSphereToFisheye, 1.02f, 557, 95, 585, 104},
      {kProjectSphereToFisheye, 1.02f, 642, 95, 614, 104},
      {kProjectSphereToFisheye, 1.02f, 202, 425, 235, 396},
      {kProjectSphereToFisheye, 1.02f, 326, 453, 340, 443},  // a column sine: 340.5 exactly
      {kProjectSphereToFisheye, 1.02f, 387, 847, 419, 853},
      {kProjectSphereToFisheye, 1.0f, 333, 523, 337, 517},
      {kProjectRotate, 2.5f, 94, 3, 121, -18},
      {kProjectRotate, 2.5f, 391, 157, 410, 148},
      {kProjectRotate, -7.3f, 270, 28, 200, 75},
      {kProjectRotate, -7.3f, 493, 30, 421, 48},
  };
  for (const Case& c : cases) {
    const float dx = static_cast<float>(c.x) - kCentre;
    const float dy = static_cast<float>(c.y) - kCentre;
    SourceOffset got, want;
    if (c.mode == kProjectSphereToFisheye) {
      Engine.DistanceVert = c.setting;
      UpdateProjectionScales();
      got = MapSphereToFisheye(dx, dy);
      want = SphereReference(dx, dy);
    } else {
      Engine.FisheyeRotateAngle[0] = c.setting;
      got = MapRotate(dx, dy);
      want = RotateReference(dx, dy);
    }
    const std::string where = "mode " + std::to_string(c.mode) + " pixel " + std::to_string(c.x) +
                              "," + std::to_string(c.y);
    EXPECT_EQ(got.ox, want.ox) << where;
    EXPECT_EQ(got.oy, want.oy) << where;
    EXPECT_EQ(RoundToInt(kCentre + got.ox), c.ix) << where;
    EXPECT_EQ(RoundToInt(kCentre + got.oy), c.iy) << where;
  }
}

// Every pixel of the rectangle through the row mappers that RemapImage uses (and the
// preview, for mode 0); mode 1 also through the one-pixel mapper.
TEST_F(MapperRounding, EveryPixelOfTheSquareMatchesTheExtendedEvaluation) {
  constexpr int kMaxReported = 10;
  const SphereGrid grid(kSide, kSide, kCentre, kCentre);
  std::vector<int> visits(size_t{kSide} * kSide, 0);
  int differences = 0;
  for (int y = 0; y < kSide && differences < kMaxReported; ++y) {
    const float dy = static_cast<float>(y) - kCentre;
    MapSphereRow(grid, y, [&](int x, SourceOffset o) {
      ++visits[size_t{kSide} * y + x];
      const SourceOffset want = SphereReference(static_cast<float>(x) - kCentre, dy);
      if (o.ox != want.ox || o.oy != want.oy) {
        ADD_FAILURE() << "mode 0 pixel " << x << "," << y;
        ++differences;
      }
    });
  }
  EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), kSide * kSide) << "each pixel once";

  Engine.FisheyeRotateAngle[0] = 2.5f;
  const float angle = 2.5f * kDegToRadCommit;
  for (int y = 0; y < kSide && differences < kMaxReported; ++y) {
    const float dy = static_cast<float>(y) - kCentre;
    MapRotateRow(kSide, kCentre, dy, angle, [&](int x, SourceOffset o) {
      const float dx = static_cast<float>(x) - kCentre;
      const SourceOffset want = RotateReference(dx, dy);
      const SourceOffset single = MapRotate(dx, dy);
      if (o.ox != want.ox || o.oy != want.oy || single.ox != o.ox || single.oy != o.oy) {
        ADD_FAILURE() << "mode 1 pixel " << x << "," << y;
        ++differences;
      }
    });
  }
}

}  // namespace
}  // namespace qvx
