// Colour normalisation and brightness of the shots (three, or two in the two-fisheye
// build, whose third square and rectangle are left alone).
//
// The normalisation measures each channel's mean in a band at the top of every picture
// and scales the channel so that the means meet at 0.37 x the sum of three (which also
// brightens the set by about 11 %), or 0.51 x the sum of two (about 2 %). The brightness
// adds 128 - FisheyeBrightness k to every byte of shot k with saturation: as a preview
// from the fisheye square into the working rectangle, or baked into the squares.
#pragma once

#include <cstdint>

namespace qvx {

// The sample band: rows S - 200..S and columns 200..S - 200 (1-based, both ends
// included), so it holds 201 x (S - 399) pixels and is empty for S below 400.
inline constexpr int kNormalizeBandRows = 201;
inline constexpr int kNormalizeBandColumn = 200;

// Normalises the fisheye squares (fromSquares nonzero) or the working rectangles (0) in
// place; fromSquares 1 then copies the squares over the rectangles. Ends with
// ComposePanorama. A set whose band is empty is left as it is, and so is every picture
// with a channel whose band mean is 0 (its factor would be undefined).
void NormalizeFisheyeColours(int32_t fromSquares);

// Working rectangle k (1..3, or 1..2) := fisheye square k plus the brightness offset of
// k; the brightness sliders are synchronised first and the panorama composed last.
void ApplyFisheyeBrightness(int k);

// Adds each rectangle's brightness offset to its fisheye square in place (k = 1, 2, 3;
// 1, 2 with two fisheyes), then ComposePanorama. The brightness values are left for the
// caller to reset.
void BakeFisheyeBrightness();

// NormalizeFisheyeColours(1) when the settings ask for normalisation after a load.
void ApplyAutoNormalize();

}  // namespace qvx
