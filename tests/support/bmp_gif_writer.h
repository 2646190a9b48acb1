// Writing BMP and GIF files byte by byte, for tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

#include "base/pixel_image.h"

namespace qvx::test {

// A BMP of `picture`: 24 or 32 bits a pixel direct (32 with an alpha of 0x80 that
// readers must ignore), or 4 or 8 bits with a palette of the picture's colours in the
// order they first occur from the bottom row up (at most 16 or 256 of them). Rows are
// bottom-up, or top-down with a negative height; `coreHeader` writes the 12-byte OS/2
// header instead of the 40-byte one.
std::vector<uint8_t> BmpBytes(const PixelImage& picture, int bitsPerPixel, bool topDown = false,
                              bool coreHeader = false);

// A BMP with a 40-byte header, `palette` and the run-length code `code` as it stands
// (compression 1: RLE8, 2: RLE4), bottom-up.
std::vector<uint8_t> RleBmpBytes(int width, int height, int compression,
                                 const std::vector<uint32_t>& palette,
                                 const std::vector<uint8_t>& code);

struct GifOptions {
  // A colour of the picture whose pixels are marked transparent, or -1 for none.
  int64_t transparentColour = -1;
  // A second frame of the first palette colour follows the first.
  bool secondFrame = false;
};

// A GIF of `picture` (at most 256 colours) with a 256-entry global colour table of its
// colours and one frame covering the whole logical screen.
std::vector<uint8_t> GifBytes(const PixelImage& picture, const GifOptions& options = {});

}  // namespace qvx::test
