// The logo of the "Add a logo" dialog: the chosen picture and the strip made from it,
// which is stamped over the bottom rows of the panorama after every compose.
//
// LogoPicture holds LogoWidth x (LogoHeight + 2) cells (the picture's rows bottom-up,
// then two zero rows) as bytes: blue, green, red, a fourth byte. LogoStrip holds the
// picture scaled to the panorama width, bottom row first, often not a whole number of
// rows. Both are empty while nothing is chosen or applied; the strip lives on across new
// panoramas and sets until the dialog's "Clean" empties it.
//
// The strip keeps its own copy of the picture it was made from (the band picture) and
// the panorama size it was made for: a later panorama of another size gets the band
// scaled anew, never a strip of another width stamped sheared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvx {

struct LogoState {
  std::vector<uint8_t> LogoPicture;
  int32_t LogoWidth = 0;  // 0: no picture chosen
  int32_t LogoHeight = 0;
  std::string LogoPath;  // the chosen picture's file, for messages
  std::vector<uint8_t> LogoStrip;
  // 1 once "Select Image" was pressed; ApplyLogo does nothing before.
  int32_t LogoSelected = 0;

  // The picture LogoStrip was scaled from (LogoPicture when it was applied, with zero
  // bytes after it for the sampler's reach), and the panorama size the strip was made for.
  std::vector<uint8_t> BandPicture;
  int32_t BandWidth = 0;
  int32_t BandHeight = 0;
  std::string BandPath;
  int32_t StripPanoramaWidth = 0;
  int32_t StripPanoramaHeight = 0;
};

extern LogoState Logo;

void ResetLogoState();

// "Select Image" made it: scales LogoPicture uniformly to the panorama's width into
// LogoStrip (the resampler's uniform scale, s = LogoWidth / PanoramaWidth), then
// recomposes and refreshes the views. Does nothing while LogoSelected is 0 or no picture
// is chosen; without a panorama the user is told that the picture cannot be scaled, and
// without the memory for the new band that there is not enough memory (the band applied
// before stays). The program is busy meanwhile, so no command can start another resample
// inside it.
void ApplyLogo();

// Scales the band picture to the present panorama into LogoStrip, without recomposing.
// The band is LogoHeight / s rows high (a nearest-integer byte count, so the last row is
// usually partial); a band taller than the panorama is made exactly as high as the
// panorama, with the picture's middle rows at its middle. Every row of the strip shows
// the band: the cells the resampler cannot write (the bottom row and the top rows, whose
// 4 x 4 blocks leave the picture) take the nearest written cell of their column. When the
// memory for the strip cannot be had, the user is told and the strip is left empty:
// returns false.
bool BuildLogoStrip();

// Copies LogoStrip byte for byte over the panorama from its first pixel on; a strip made
// for a panorama of another size is first made anew for this one. It never reaches past
// the panorama's last picture row.
void StampLogoStrip();

}  // namespace qvx
