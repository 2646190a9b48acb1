// Small work sets for the placement and seam tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/pixel_image.h"
#include "engine/compose.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "tests/support/pixel_cells.h"

namespace qvx::test {

// What the panorama holds before a test writes it, to tell written pixels from others.
inline constexpr uint32_t kUntouched = 0x00123456;

// Allocates a set of side `s` with the home positions of rectangles 2 and 3 (Y 1), zero
// colour offsets and every panorama picture pixel kUntouched.
inline void SetUpWorkSet(int s) {
  ASSERT_TRUE(AllocateWorkImages(s, s));
  Engine.Rect3X = s / 6;
  Engine.Rect2X = s - s / 6;
  Engine.Rect2Y = Engine.Rect3Y = 1;
  for (int32_t& c : Engine.ColourAdjust)
    c = 128;
  UpdateColourOffsets();
  PixelView pano = Engine.Panorama.View();
  for (int r = 0; r < pano.height; ++r) {
    for (int c = 0; c < pano.width; ++c)
      pano.At(c, r) = kUntouched;
  }
}

// Every picture pixel (spare rows excluded) set to `value`.
inline void Fill(PixelImage& image, uint32_t value) {
  PixelView v = image.View();
  for (int r = 0; r < v.height; ++r) {
    for (int c = 0; c < v.width; ++c)
      v.At(c, r) = value;
  }
}

// Pseudo-random picture pixels (fourth byte included), different for every `seed`.
inline void FillNoise(PixelImage& image, uint32_t seed) {
  uint32_t state = seed * 2654435761u + 1;
  PixelView v = image.View();
  for (int r = 0; r < v.height; ++r) {
    for (int c = 0; c < v.width; ++c) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      v.At(c, r) = state;
    }
  }
}

}  // namespace qvx::test
