// Sharpening of the finished panorama.
#pragma once

namespace qvx {

// Replaces Panorama by its sharpened version: a 5-point kernel (57 at the centre, -14 at
// each of the four neighbours, clamped to 0..255) mixed 1 : 15 with the pixel itself.
// The panorama is treated as one run of pixels in storage order, so a row's first pixel
// takes the last pixel of the row below as its left neighbour. Only positions W + 1 to
// (H - 1) x W (0-based) are filtered, each from the unfiltered neighbours; row 1, the first
// pixel of row 2, the rest of row H and the spare rows become 0.
void SharpenPanorama();

}  // namespace qvx
