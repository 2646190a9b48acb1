// The reference for trigonometry held as 32-bit floats: an extended-precision evaluation
// rounded once to float.
#pragma once

#include <cmath>

namespace qvx::test {

inline float SinReference(float x) {
  return static_cast<float>(std::sin(static_cast<long double>(x)));
}
inline float CosReference(float x) {
  return static_cast<float>(std::cos(static_cast<long double>(x)));
}
inline float AtanReference(float x) {
  return static_cast<float>(std::atan(static_cast<long double>(x)));
}
inline float Atan2Reference(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<long double>(y), static_cast<long double>(x)));
}

}  // namespace qvx::test
