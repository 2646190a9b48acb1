#include "base/nearest_trig.h"
#include "base/wide_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/reference_trig.h"

namespace qvx {
namespace {

using test::Atan2Reference;
using test::AtanReference;
using test::CosReference;
using test::SinReference;

// Arguments from the projection and the rotation of a 1200-pixel square where the C
// library's float functions returned a neighbour of the nearest float, and arguments
// whose double result lies so near a float rounding boundary that the exact evaluation
// decides. 0x1.f89226p+1 is the arctangent that moved a sample row from 104.49997 to
// 104.50003.
TEST(NearestTrig, HardArgumentsGiveTheNearestFloat) {
  const float sin_args[] = {0x1.79d43p+1f,  0x1.717384p+1f, 0x1.6fc698p+1f, 0x1.6d184cp+1f,
                            0x1.05da1cp-1f, 0x1.1009c4p-1f, 0x1.1a676ep-1f, -0x1.79d43p+1f};
  const float cos_args[] = {-0x1.5cd7aap+0f, -0x1.5375a6p+0f, -0x1.0f1938p+0f,
                            -0x1.b2f6c6p-1f, 0x1.2b6a28p+1f,  0x1.26b926p+1f,
                            0x1.01a84cp-1f,  0x1.048c9ep-1f,  0x1.0667bep-1f};
  const float atan_args[] = {0x1.f89226p+1f, 0x1.f6b0a8p+0f, 0x1.163dp+0f,
                             0x1.c227f6p-1f, 0x1.0574b4p+0f, 0x1.0181dp-1f,
                             0x1.183422p-1f, 0x1.22abc8p-1f, -0x1.f89226p+1f};
  const float atan2_args[][2] = {{-0x1.2a4p+9f, -0x1.f98p+8f},  {-0x1.26cp+9f, 0x1.c1p+7f},
                                 {-0x1.20cp+9f, -0x1.458p+8f},  {-0x1.ba8p+8f, -0x1.a1p+7f},
                                 {-0x1.6e2p+10f, 0x1.47ap+10f}, {-0x1.3cap+10f, -0x1.7d4p+9f},
                                 {-0x1.37ap+10f, -0x1.2b8p+8f}};
  for (float x : sin_args)
    EXPECT_EQ(NearestSin(x), SinReference(x)) << std::hexfloat << x;
  for (float x : cos_args)
    EXPECT_EQ(NearestCos(x), CosReference(x)) << std::hexfloat << x;
  for (float x : atan_args)
    EXPECT_EQ(NearestAtan(x), AtanReference(x)) << std::hexfloat << x;
  for (const auto& a : atan2_args)
    EXPECT_EQ(NearestAtan2(a[0], a[1]), Atan2Reference(a[0], a[1]))
        << std::hexfloat << a[0] << " " << a[1];
  EXPECT_EQ(NearestAtan(0x1.f89226p+1f), 0x1.5285f2p+0f);
}

TEST(NearestTrig, SpecialArguments) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  EXPECT_EQ(NearestAtan(inf), AtanReference(inf));  // pi / 2 rounded up: 1.5707964
  EXPECT_EQ(NearestAtan(-inf), -AtanReference(inf));
  EXPECT_EQ(NearestAtan2(1.0f, 0.0f), AtanReference(inf));
  EXPECT_EQ(NearestAtan2(0.0f, -1.0f), Atan2Reference(0.0f, -1.0f));  // pi
  EXPECT_TRUE(std::signbit(NearestAtan(-0.0f)));
  EXPECT_TRUE(std::signbit(NearestSin(-0.0f)));
  EXPECT_EQ(NearestCos(0.0f), 1.0f);
  EXPECT_EQ(NearestSin(tiny), tiny);
  EXPECT_EQ(NearestAtan(-tiny), -tiny);
  EXPECT_EQ(NearestAtan(1e-30f), 1e-30f);
  EXPECT_EQ(NearestAtan2(tiny, 1.0f), tiny);
  EXPECT_EQ(NearestSin(1e30f), SinReference(1e30f));
  EXPECT_EQ(NearestCos(-3e38f), CosReference(-3e38f));
  EXPECT_TRUE(std::isnan(NearestAtan(nan)));
  EXPECT_TRUE(std::isnan(NearestSin(nan)));
  EXPECT_TRUE(std::isnan(NearestSin(inf)));
  EXPECT_TRUE(std::isnan(NearestAtan2(nan, 1.0f)));
}

// The many-argument form gives NearestAtan's values, whatever the count and wherever the
// hard arguments stand among the easy ones.
TEST(NearestTrig, AtanOfEachEqualsOneByOne) {
  std::vector<float> t;
  for (int i = 0; i < 997; ++i)
    t.push_back(std::ldexp(static_cast<float>(i % 61) - 30.3f, i % 9 - 4));
  const float hard[] = {0x1.f89226p+1f,
                        0x1.0181dp-1f,
                        std::numeric_limits<float>::infinity(),
                        0.0f,
                        std::numeric_limits<float>::quiet_NaN(),
                        1e-40f};
  for (size_t k = 0; k < std::size(hard); ++k)
    t[k * 37 + 3] = hard[k];
  for (int n : {0, 1, 3, 4, 7, 8, 13, 997}) {
    for (bool wide : {false, true}) {
      const bool before = UseWideVectors(wide);
      std::vector<float> q(n, -1.0f);
      NearestAtanOfEach(t.data(), q.data(), n);
      UseWideVectors(before);
      for (int i = 0; i < n; ++i) {
        const float want = NearestAtan(t[i]);
        if (std::isnan(want)) {
          EXPECT_TRUE(std::isnan(q[i])) << i;
        } else {
          EXPECT_EQ(q[i], want) << n << ": " << i << " " << std::hexfloat << t[i];
          EXPECT_EQ(q[i], AtanReference(t[i])) << std::hexfloat << t[i];
        }
      }
    }
  }
}

// The same for the two-argument form, over every quadrant, the axes, signed zeros and
// arguments that are not finite.
TEST(NearestTrig, Atan2OfEachEqualsOneByOne) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> y, x;
  for (int i = 0; i < 613; ++i) {
    y.push_back(static_cast<float>(i % 23) * 37.5f - 400.0f);
    x.push_back(static_cast<float>(i % 29) * 29.5f - 412.5f);
  }
  const float hard[][2] = {{-0x1.2a4p+9f, -0x1.f98p+8f},
                           {-0x1.6e2p+10f, 0x1.47ap+10f},
                           {-0.0f, 5.0f},
                           {-0.0f, -5.0f},
                           {0.0f, -5.0f},
                           {3.0f, -0.0f},
                           {0.0f, 0.0f},
                           {inf, -2.0f},
                           {-inf, inf},
                           {1e-40f, 3.0f},
                           {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
  for (size_t k = 0; k < std::size(hard); ++k) {
    y[k * 41 + 1] = hard[k][0];
    x[k * 41 + 1] = hard[k][1];
  }
  for (int n : {0, 2, 5, 8, 613}) {
    std::vector<float> p(n, -1.0f);
    NearestAtan2OfEach(y.data(), x.data(), p.data(), n);
    for (int i = 0; i < n; ++i) {
      const float want = NearestAtan2(y[i], x[i]);
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(p[i])) << i;
      } else {
        EXPECT_EQ(p[i], want) << n << ": " << y[i] << " " << x[i];
        EXPECT_EQ(std::signbit(p[i]), std::signbit(want)) << y[i] << " " << x[i];
        EXPECT_EQ(p[i], Atan2Reference(y[i], x[i])) << y[i] << " " << x[i];
      }
    }
  }
}

// The polar angle of an integer point plus a turn, rounded once: against the
// extended-precision sum, also where the two nearly cancel and where the exact
// evaluation decides (y = 178, x = 497).
TEST(NearestTrig, PolarAnglePlusRoundsTheSumOnce) {
  struct Case {
    double y, x;
    float add;
  } cases[] = {{1, 1, 0.0f},          {178, 497, 0.0436332f}, {3, 1500, -0.00199999986f},
               {1, 1, -0.785398185f}, {1499, 2, 0.1f},        {7, -3, -2.5f},
               {1, 0, 0.0f},          {0, 5, 0.25f}};
  for (const Case& c : cases) {
    const long double sum =
        std::atan2(static_cast<long double>(c.y), static_cast<long double>(c.x)) +
        static_cast<long double>(c.add);
    EXPECT_EQ(NearestPolarAnglePlus(c.y, c.x, c.add), static_cast<float>(sum))
        << c.y << " " << c.x << " " << c.add;
  }
  EXPECT_TRUE(std::isnan(NearestPolarAnglePlus(1, 2, std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace qvx
