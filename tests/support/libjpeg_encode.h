// JPEG files made by libjpeg-turbo itself, for decoder fixtures and benchmarks
// (independent of the program's own encoder).
#pragma once

#include <cstdint>
#include <vector>

#include "base/pixel_image.h"

namespace qvx::test {

struct LibjpegOptions {
  int quality = 90;
  bool subsample420 = true;  // 2x2 chroma subsampling as cameras write it; else 4:4:4
  bool progressive = false;
  // Grey: one component taken from the green channel. AdobeCmyk: four components stored
  // inverted as Adobe writes them, the inks from red, green and blue and the inverted
  // black from the fourth byte of each cell (so a picture with 0xFF there reads back
  // as its own colours).
  enum class Colour { Rgb, Grey, AdobeCmyk } colour = Colour::Rgb;
};

std::vector<uint8_t> EncodeWithLibjpeg(const PixelView& view, const LibjpegOptions& options = {});

}  // namespace qvx::test
