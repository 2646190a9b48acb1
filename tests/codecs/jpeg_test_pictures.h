// Pictures for the JPEG encoder's tests: bottom-up 0x00RRGGBB cells, rows without gaps.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qvx::test {

struct TestPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> cells;

  const uint32_t* Pixels() const { return cells.data(); }
  uint32_t& At(int x, int rowFromBottom) {
    return cells[static_cast<size_t>(rowFromBottom) * width + x];
  }
};

inline TestPicture UniformPicture(int width, int height, uint32_t cell) {
  return {width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, cell)};
}

// Slow colour waves in every direction, the kind of content a panorama has.
inline TestPicture SmoothPicture(int width, int height) {
  TestPicture p = UniformPicture(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto channel = [](double v) { return static_cast<uint32_t>(std::lround(v)); };
      const uint32_t r = channel(128 + 90 * std::sin(x * 0.07 + y * 0.03));
      const uint32_t g = channel(128 + 80 * std::cos(x * 0.05 - y * 0.045));
      const uint32_t b = channel(128 + 60 * std::sin((x + 2 * y) * 0.02));
      p.At(x, y) = (r << 16) | (g << 8) | b;
    }
  }
  return p;
}

// Random bytes in every cell, the fourth byte included: the costliest content to code.
inline TestPicture NoisePicture(int width, int height, uint32_t seed) {
  TestPicture p = UniformPicture(width, height, 0);
  uint32_t s = seed;
  for (uint32_t& cell : p.cells) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    cell = s;
  }
  return p;
}

// Linear ramps of the three channels across and up, wrapping at 256.
inline TestPicture GradientPicture(int width, int height) {
  TestPicture p = UniformPicture(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t r = (3 * x) & 255, g = (5 * y) & 255, b = (x + 2 * y) & 255;
      p.At(x, y) = (r << 16) | (g << 8) | b;
    }
  }
  return p;
}

// The picture as 24-bit rows (blue, green, red), each padded to a multiple of 4 bytes with
// 0xEE, which the encoder must not read as pixels.
inline std::vector<uint8_t> Rows24(const TestPicture& p) {
  const size_t stride = (3 * static_cast<size_t>(p.width) + 3) & ~size_t{3};
  std::vector<uint8_t> rows(stride * p.height, 0xEE);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x)
      std::memcpy(&rows[y * stride + 3 * x], &p.cells[static_cast<size_t>(y) * p.width + x], 3);
  }
  return rows;
}

}  // namespace qvx::test
