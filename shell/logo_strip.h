// The logo of the "Add a logo" dialog: the chosen picture and the strip made from it,
// which is stamped over the bottom rows of the panorama after every compose.
//
// LogoPicture holds LogoWidth x (LogoHeight + 2) cells (the picture's rows bottom-up,
// then two zero rows) as bytes: blue, green, red, a fourth byte. LogoStrip holds the
// picture scaled to the panorama width, bottom row first, often not a whole number of
// rows. Both are empty while nothing is chosen or applied; the strip lives on across new
// panoramas and sets until the dialog's "Clean" empties it.
#pragma once

#include <cstdint>
#include <vector>

namespace qvx {

struct LogoState {
  std::vector<uint8_t> LogoPicture;
  int32_t LogoWidth = 0;  // 0: no picture chosen
  int32_t LogoHeight = 0;
  std::vector<uint8_t> LogoStrip;
};

extern LogoState Logo;

void ResetLogoState();

// Copies LogoStrip byte for byte over the panorama from its first pixel on. A strip made
// for a wider panorama, or taller than the panorama, is cut at the panorama's last
// picture row: the stamp never reaches the spare rows or beyond.
void StampLogoStrip();

}  // namespace qvx
