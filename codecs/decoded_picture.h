// DecodedPicture: the last picture file decoded, whatever its size and format.
//
// Columns 0..DecodedWidth-1, rows 0..DecodedHeight+4 (lower bound 0; the 5 rows above
// the picture are zero spare rows), bottom-up 0x00RRGGBB cells. Every successful decode
// replaces it; a failed decode leaves the picture and both sizes as they were.
#pragma once

#include <cstdint>

#include "base/pixel_image.h"

namespace qvx {

inline constexpr int kDecodedSpareRows = 5;

struct DecodedState {
  PixelImage DecodedPicture;
  int32_t DecodedWidth = 0;
  int32_t DecodedHeight = 0;
};

extern DecodedState Decoded;

void ResetDecodedState();

}  // namespace qvx
