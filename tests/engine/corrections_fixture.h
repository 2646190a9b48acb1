// Picture fixtures shared by the tests of the rotation, colour, automatic-mode and
// sharpen steps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/pixel_image.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "tests/support/pixel_cells.h"

namespace qvx::test {

// Sets up the work images of a set of side s (every picture zero).
inline void SetUpSet(int s) {
  ASSERT_TRUE(AllocateWorkImages(s, s)) << "side " << s;
}

// Fills the picture rows of `image` with fn(c, r), c and r 0-based, row 0 at the bottom.
template <typename Fn>
void FillPicture(PixelImage& image, Fn fn) {
  for (int r = 0; r < image.Height(); ++r) {
    for (int c = 0; c < image.Width(); ++c)
      image.FirstPixel()[r * image.Width() + c] = fn(c, r);
  }
}

// Pixel (c, r) of picture `tag` holds c + 1000 r plus the tag in the fourth byte.
inline uint32_t CoordinatePixel(int c, int r, int tag) {
  return static_cast<uint32_t>(c + 1000 * r) | (static_cast<uint32_t>(tag) << 24);
}

// Every cell random, the fourth byte included.
inline void FillRandom(PixelImage& image, uint32_t seed) {
  std::mt19937 random(seed);
  uint32_t* p = image.FirstPixel();
  for (size_t i = 0; i < static_cast<size_t>(image.Width()) * image.Height(); ++i)
    p[i] = random();
}

// Pixel (c, r), 0-based.
inline uint32_t Pixel(const PixelImage& image, int c, int r) {
  return image.FirstPixel()[static_cast<size_t>(r) * image.Width() + c];
}

}  // namespace qvx::test
