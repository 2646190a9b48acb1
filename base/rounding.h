// Float-to-integer conversion used everywhere in the program.
//
// Every conversion of a floating-point value to an integer rounds to the nearest
// integer, an exact half to the even neighbour (the default rounding mode). A value
// outside the 32-bit range, or NaN, gives INT32_MIN, the "integer indefinite" that the
// x86 conversion instructions produce, so no conversion is ever undefined behaviour.
// Floats and doubles convert with one SSE instruction under the default rounding mode;
// extended-precision values through the x87 unit.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace qvx {

inline int32_t RoundToInt(long double v) {
  if (!(v >= -2147483648.5L && v < 2147483647.5L)) return INT32_MIN;
  return static_cast<int32_t>(std::llrint(v));
}
inline int32_t RoundToInt(double v) {
  return _mm_cvtsd_si32(_mm_set_sd(v));
}
inline int32_t RoundToInt(float v) {
  return _mm_cvtss_si32(_mm_set_ss(v));
}

// Limits v to lo..hi.
inline int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace qvx
