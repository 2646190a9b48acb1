#include "base/nearest_trig.h"

#include <immintrin.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/wide_vectors.h"

namespace qvx {
namespace {

// The double results below are within 2^-43 of the result (relative) of the true value:
// the C library's double functions within a unit of the last place (2^-52), the
// arctangent kernel within two (measured against an extended-precision evaluation: at
// most 1.3 units over every float argument, 1.7 over many millions of quotients). A float
// rounding boundary farther than 2^-43 from the double result cannot lie between it and
// the true value.
//
// In units of the double's last place (2^-52 of its binade) that distance is below
// 2^10; the midpoint between two floats has the 29 low bits of the double 0x10000000.
constexpr uint32_t kLowMask = (1u << 29) - 1;
constexpr uint32_t kMidpoint = 1u << 28;
constexpr uint32_t kMargin = 1u << 10;
// Below this magnitude the float neighbours of a result may be subnormal, with a coarser
// spacing than the low bits assume.
constexpr double kSmallestChecked = 0x1p-125;

// True when the float nearest to d is the float nearest to every value within 2^-43 of d.
bool RoundingIsSure(double d) {
  const double a = std::fabs(d);
  if (!(a >= kSmallestChecked)) return !(a > 0.0);  // zero and NaN are exact
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const uint32_t low = static_cast<uint32_t>(bits) & kLowMask;
  return low + kMargin < kMidpoint || low > kMidpoint + kMargin;
}

// The exact evaluations: MPFR rounds to the 24 bits of a float in one step, in the
// exponent range of a float so that a subnormal result is rounded once, too.
class FloatRange {
 public:
  FloatRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(-148);
    mpfr_set_emax(128);
  }
  ~FloatRange() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }
  FloatRange(const FloatRange&) = delete;
  FloatRange& operator=(const FloatRange&) = delete;

 private:
  mpfr_exp_t emin_, emax_;
};

template <typename Evaluate>
float ExactFloat(float x, float y, Evaluate evaluate) {
  const FloatRange range;
  mpfr_t r, a, b;
  mpfr_inits2(24, r, a, b, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_flt(a, x, MPFR_RNDN);
  mpfr_set_flt(b, y, MPFR_RNDN);
  mpfr_subnormalize(r, evaluate(r, a, b), MPFR_RNDN);
  const float f = mpfr_get_flt(r, MPFR_RNDN);
  mpfr_clears(r, a, b, static_cast<mpfr_ptr>(nullptr));
  return f;
}

float ExactSin(float x) {
  return ExactFloat(
      x, 0.0f, [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { return mpfr_sin(r, a, MPFR_RNDN); });
}
float ExactCos(float x) {
  return ExactFloat(
      x, 0.0f, [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { return mpfr_cos(r, a, MPFR_RNDN); });
}
float ExactAtan(float x) {
  return ExactFloat(
      x, 0.0f, [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { return mpfr_atan(r, a, MPFR_RNDN); });
}
float ExactAtan2(float y, float x) {
  return ExactFloat(y, x, [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) {
    return mpfr_atan2(r, a, b, MPFR_RNDN);
  });
}

// atan2(y, x) + add has no one-step MPFR function: it is evaluated at growing precision
// until the error bound decides the rounding to 24 bits.
float ExactPolarAnglePlus(double y, double x, float add) {
  const FloatRange range;
  for (mpfr_prec_t precision = 96;; precision *= 2) {
    mpfr_t yy, xx, angle, sum, rounded;
    mpfr_inits2(precision, angle, sum, static_cast<mpfr_ptr>(nullptr));
    mpfr_inits2(64, yy, xx, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(rounded, 24);
    mpfr_set_d(yy, y, MPFR_RNDN);
    mpfr_set_d(xx, x, MPFR_RNDN);
    const int angle_inexact = mpfr_atan2(angle, yy, xx, MPFR_RNDN);
    const int sum_inexact = mpfr_add_d(sum, angle, add, MPFR_RNDN);
    bool done = angle_inexact == 0 && sum_inexact == 0;
    if (!done && !mpfr_zero_p(sum)) {
      // Each rounding is at most half a unit of precision bits; both below 2^(e - p + 1)
      // with e the larger exponent of the angle and the sum.
      const mpfr_exp_t e = std::max(mpfr_get_exp(angle), mpfr_get_exp(sum));
      const mpfr_exp_t err = mpfr_get_exp(sum) - (e - precision + 1);
      done = err > 24 && mpfr_can_round(sum, err, MPFR_RNDN, MPFR_RNDZ, 24 + 1);
    }
    float f = 0.0f;
    if (done) {
      const int inexact = mpfr_set(rounded, sum, MPFR_RNDN);
      mpfr_subnormalize(rounded, inexact, MPFR_RNDN);
      f = mpfr_get_flt(rounded, MPFR_RNDN);
    }
    mpfr_clears(yy, xx, angle, sum, rounded, static_cast<mpfr_ptr>(nullptr));
    if (done) return f;
  }
}

// atan(u) = u + u z Q(z), z = u^2, for |u| <= 0.4153: Q is a Chebyshev fit of degree 10
// on 0 <= z <= 0.1725 with an error below 4e-17, highest degree first.
constexpr double kAtanQ[] = {
    -0.019096969406196106, 0.03916622554248302, -0.050831786822183346, 0.05857713748289811,
    -0.06664461217839188,  0.07692179615224388, -0.09090904423792757,  0.1111111101144776,
    -0.14285714284619064,  0.19999999999995294, -0.3333333333333333,
};
constexpr double kQuarterPi = 0.78539816339744830962;
constexpr double kHalfPiExact = 1.57079632679489661923;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTanEighthPi = 0.41421356237309504880;
constexpr double kTanThreeEighthsPi = 2.41421356237309504880;

__m128d Select(__m128d mask, __m128d yes, __m128d no) {
  return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// The arctangent of two doubles in double precision. |x| is brought to |u| <= tan(pi / 8):
// u = |x| up to tan(pi / 8), u = (|x| - 1) / (|x| + 1) with pi / 4 added up to
// tan(3 pi / 8), u = -1 / |x| with pi / 2 added beyond. For a float x, |x| - 1 and |x| + 1
// are exact and u carries one rounding, for a quotient of floats three; the result's
// error is a few units of the last place.
__m128d AtanKernel(__m128d x) {
  const __m128d sign_bit = _mm_set1_pd(-0.0);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d s = _mm_andnot_pd(sign_bit, x);
  const __m128d middle = _mm_cmpgt_pd(s, _mm_set1_pd(kTanEighthPi));
  const __m128d high = _mm_cmpgt_pd(s, _mm_set1_pd(kTanThreeEighthsPi));
  const __m128d num = Select(high, _mm_set1_pd(-1.0), Select(middle, _mm_sub_pd(s, one), s));
  const __m128d den = Select(high, s, Select(middle, _mm_add_pd(s, one), one));
  const __m128d base = Select(high, _mm_set1_pd(kHalfPiExact),
                              Select(middle, _mm_set1_pd(kQuarterPi), _mm_setzero_pd()));
  const __m128d u = _mm_div_pd(num, den);
  const __m128d z = _mm_mul_pd(u, u);
  __m128d p = _mm_set1_pd(kAtanQ[0]);
  for (size_t i = 1; i < sizeof kAtanQ / sizeof kAtanQ[0]; ++i)
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(kAtanQ[i]));
  const __m128d atan_u = _mm_add_pd(u, _mm_mul_pd(_mm_mul_pd(u, z), p));
  return _mm_or_pd(_mm_add_pd(base, atan_u), _mm_and_pd(sign_bit, x));
}

// The angle of (x, y) over the full circle for float pairs: the arctangent of y / x, turned
// by pi (towards the sign of y) for x < 0, where it lies between pi / 2 and pi in size.
// Lanes whose x is 0 or whose arguments are not finite are marked in *special: their
// quadrant and sign follow rules of their own, left to the one-argument path.
__m128d Atan2Kernel(__m128d y, __m128d x, int* special) {
  const __m128d sign_bit = _mm_set1_pd(-0.0);
  const __m128d inf = _mm_set1_pd(INFINITY);
  const __m128d ax = _mm_andnot_pd(sign_bit, x);
  const __m128d ay = _mm_andnot_pd(sign_bit, y);
  const __m128d regular = _mm_and_pd(
      _mm_and_pd(_mm_cmpgt_pd(ax, _mm_setzero_pd()), _mm_cmplt_pd(ax, inf)), _mm_cmplt_pd(ay, inf));
  *special = _mm_movemask_pd(regular) ^ 3;
  const __m128d angle = AtanKernel(_mm_div_pd(y, x));
  const __m128d half_turn = _mm_or_pd(_mm_set1_pd(kPi), _mm_and_pd(sign_bit, y));
  return Select(_mm_cmplt_pd(x, _mm_setzero_pd()), _mm_add_pd(angle, half_turn), angle);
}

double AtanInDouble(float x) {
  return _mm_cvtsd_f64(AtanKernel(_mm_set_sd(x)));
}

// A mask with bit k set when lane k of d (k = 0, 1) is not RoundingIsSure.
int UnsureLanes(__m128d d) {
  const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), d);
  const __m128d tiny =
      _mm_and_pd(_mm_cmplt_pd(a, _mm_set1_pd(kSmallestChecked)), _mm_cmpgt_pd(a, _mm_setzero_pd()));
  const __m128i low = _mm_and_si128(_mm_castpd_si128(d), _mm_set1_epi32(kLowMask));
  const __m128i near = _mm_and_si128(
      _mm_cmpgt_epi32(low, _mm_set1_epi32(static_cast<int>(kMidpoint - kMargin - 1))),
      _mm_cmplt_epi32(low, _mm_set1_epi32(static_cast<int>(kMidpoint + kMargin + 1))));
  // The low 32 bits of lane k are 32-bit element 2k.
  const int near_bits = _mm_movemask_ps(_mm_castsi128_ps(near));
  const int near_lanes = (near_bits & 1) | ((near_bits >> 1) & 2);
  return near_lanes | _mm_movemask_pd(tiny);
}

// AtanKernel and UnsureLanes on four lanes in 256-bit registers: the same double
// operations lane by lane, so the same results.
__attribute__((target("avx2"))) __m256d SelectWide(__m256d mask, __m256d yes, __m256d no) {
  return _mm256_or_pd(_mm256_and_pd(mask, yes), _mm256_andnot_pd(mask, no));
}

__attribute__((target("avx2"))) __m256d AtanKernelWide(__m256d x) {
  const __m256d sign_bit = _mm256_set1_pd(-0.0);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d s = _mm256_andnot_pd(sign_bit, x);
  const __m256d middle = _mm256_cmp_pd(s, _mm256_set1_pd(kTanEighthPi), _CMP_GT_OQ);
  const __m256d high = _mm256_cmp_pd(s, _mm256_set1_pd(kTanThreeEighthsPi), _CMP_GT_OQ);
  const __m256d num =
      SelectWide(high, _mm256_set1_pd(-1.0), SelectWide(middle, _mm256_sub_pd(s, one), s));
  const __m256d den = SelectWide(high, s, SelectWide(middle, _mm256_add_pd(s, one), one));
  const __m256d base =
      SelectWide(high, _mm256_set1_pd(kHalfPiExact),
                 SelectWide(middle, _mm256_set1_pd(kQuarterPi), _mm256_setzero_pd()));
  const __m256d u = _mm256_div_pd(num, den);
  const __m256d z = _mm256_mul_pd(u, u);
  __m256d p = _mm256_set1_pd(kAtanQ[0]);
  for (size_t i = 1; i < sizeof kAtanQ / sizeof kAtanQ[0]; ++i)
    p = _mm256_add_pd(_mm256_mul_pd(p, z), _mm256_set1_pd(kAtanQ[i]));
  const __m256d atan_u = _mm256_add_pd(u, _mm256_mul_pd(_mm256_mul_pd(u, z), p));
  return _mm256_or_pd(_mm256_add_pd(base, atan_u), _mm256_and_pd(sign_bit, x));
}

__attribute__((target("avx2"))) bool AnyUnsureLane(__m256d d) {
  const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), d);
  const __m256d tiny = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(kSmallestChecked), _CMP_LT_OQ),
                                     _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_GT_OQ));
  const __m256i low = _mm256_and_si256(_mm256_castpd_si256(d), _mm256_set1_epi64x(kLowMask));
  const __m256i near =
      _mm256_and_si256(_mm256_cmpgt_epi64(low, _mm256_set1_epi64x(kMidpoint - kMargin - 1)),
                       _mm256_cmpgt_epi64(_mm256_set1_epi64x(kMidpoint + kMargin + 1), low));
  return (_mm256_movemask_pd(_mm256_castsi256_pd(near)) | _mm256_movemask_pd(tiny)) != 0;
}

// NearestAtanOfEach eight arguments at a time where every result's rounding is sure; the
// rest one by one.
__attribute__((target("avx2"))) int NearestAtanOfEachWide(const float* t, float* q, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 in = _mm256_loadu_ps(t + i);
    const __m256d lo = AtanKernelWide(_mm256_cvtps_pd(_mm256_castps256_ps128(in)));
    const __m256d hi = AtanKernelWide(_mm256_cvtps_pd(_mm256_extractf128_ps(in, 1)));
    if (!AnyUnsureLane(lo) && !AnyUnsureLane(hi)) {
      _mm_storeu_ps(q + i, _mm256_cvtpd_ps(lo));
      _mm_storeu_ps(q + i + 4, _mm256_cvtpd_ps(hi));
    } else {
      for (int k = 0; k < 8; ++k)
        q[i + k] = NearestAtan(t[i + k]);
    }
  }
  return i;
}

}  // namespace

float NearestSin(float x) {
  const double d = std::sin(static_cast<double>(x));
  return RoundingIsSure(d) ? static_cast<float>(d) : ExactSin(x);
}

float NearestCos(float x) {
  const double d = std::cos(static_cast<double>(x));
  return RoundingIsSure(d) ? static_cast<float>(d) : ExactCos(x);
}

void NearestSinCos(float x, float* sine, float* cosine) {
  double s, c;
  sincos(static_cast<double>(x), &s, &c);
  *sine = RoundingIsSure(s) ? static_cast<float>(s) : ExactSin(x);
  *cosine = RoundingIsSure(c) ? static_cast<float>(c) : ExactCos(x);
}

float NearestAtan(float x) {
  const double d = AtanInDouble(x);
  return RoundingIsSure(d) ? static_cast<float>(d) : ExactAtan(x);
}

float NearestAtan2(float y, float x) {
  const double d = std::atan2(static_cast<double>(y), static_cast<double>(x));
  return RoundingIsSure(d) ? static_cast<float>(d) : ExactAtan2(y, x);
}

void NearestAtanOfEach(const float* t, float* q, int n) {
  int i = WideVectorsInUse() ? NearestAtanOfEachWide(t, q, n) : 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 in = _mm_loadu_ps(t + i);
    const __m128d lo = AtanKernel(_mm_cvtps_pd(in));
    const __m128d hi = AtanKernel(_mm_cvtps_pd(_mm_movehl_ps(in, in)));
    if ((UnsureLanes(lo) | UnsureLanes(hi)) == 0) {
      _mm_storeu_ps(q + i, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
    } else {
      float args[4];
      _mm_storeu_ps(args, in);
      for (int k = 0; k < 4; ++k)
        q[i + k] = NearestAtan(args[k]);
    }
  }
  for (; i < n; ++i)
    q[i] = NearestAtan(t[i]);
}

void NearestAtan2OfEach(const float* y, const float* x, float* p, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 ys = _mm_loadu_ps(y + i);
    const __m128 xs = _mm_loadu_ps(x + i);
    int special_lo, special_hi;
    const __m128d lo = Atan2Kernel(_mm_cvtps_pd(ys), _mm_cvtps_pd(xs), &special_lo);
    const __m128d hi = Atan2Kernel(_mm_cvtps_pd(_mm_movehl_ps(ys, ys)),
                                   _mm_cvtps_pd(_mm_movehl_ps(xs, xs)), &special_hi);
    if ((special_lo | special_hi | UnsureLanes(lo) | UnsureLanes(hi)) == 0) {
      _mm_storeu_ps(p + i, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
    } else {
      for (int k = 0; k < 4; ++k)
        p[i + k] = NearestAtan2(y[i + k], x[i + k]);
    }
  }
  for (; i < n; ++i)
    p[i] = NearestAtan2(y[i], x[i]);
}

float NearestPolarAnglePlus(double y, double x, float add) {
  const double angle = std::atan2(y, x);
  const double d = angle + static_cast<double>(add);
  if (std::isnan(d)) return static_cast<float>(d);
  // The angle's error, relative to the angle, grows relative to the sum where the two
  // nearly cancel; a sum of at least 1/128 of the angle keeps it within 2^-43.
  if (std::fabs(d) >= std::fabs(angle) / 128.0 && RoundingIsSure(d)) return static_cast<float>(d);
  return ExactPolarAnglePlus(y, x, add);
}

}  // namespace qvx
