// The numeric constants the program shares, held exactly as the program computes with them.
#pragma once

#include <cstdint>
#include <cstring>

namespace qvx {

// Pi rounded to a 32-bit float (3.1415927410125732).
inline constexpr float kPiF = 3.14159265358979f;
// 2 pi with pi taken as a 32-bit float: the upper limit of the angle range.
inline constexpr double kTwoPiF = 2.0 * static_cast<double>(kPiF);
// Half pi as the 32-bit float nearest to 1.570796 (not pi / 2 itself).
inline constexpr float kHalfPi = 1.570796f;
// Degrees to radians of the committed rotation and of the quick rotation.
inline constexpr float kDegToRadCommit = 0.01745329f;
inline constexpr float kDegToRadQuick = 0.01745154f;

// The 32-bit float with the bit pattern 0x3B80807F (a little below 1/255).
inline float FloatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace qvx
