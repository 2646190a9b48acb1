// Saving the composed panorama (with the logo strip stamped over its bottom rows).
//
// Both writers mark the program busy while they work. When the file was written they play
// the completion sound; when it was not (the panorama is empty or too large for the format,
// memory ran out, the file cannot be created or written) they tell the user through the host
// which file and why, and play no sound. A failed save never leaves a cut-off file: a file
// of that name that was there before stays as it was.
//
// The two-fisheye panorama (about 1.9 S x S) is not a 2:1 picture. Both writers then write
// its save frame instead: W = PanoramaWidth columns by H2 = round(W / 2) rows, row y
// (1-based, bottom-up) a copy of panorama row round(H2 / H x y) (extended precision, half
// to even). Since H2 / H is about 0.95, the frame holds the panorama's rows from the bottom
// up to about 0.9 H, stretched upwards by H / H2; the top tenth is not in the file.
#pragma once

#include <cstdint>
#include <string>

namespace qvx {

// The rows of the two-fisheye save frame of a panorama `panoramaWidth` wide.
int32_t SaveFrameHeight(int32_t panoramaWidth);
// The panorama row (1-based) that frame row y takes; rows outside 1..panoramaHeight stay
// black.
int32_t SaveFrameSourceRow(int32_t y, int32_t frameHeight, int32_t panoramaHeight);

// The panorama (or its save frame) as a JPEG file at quality 60 + 5 x
// Settings.JpegQualityIndex (a quality outside 50..100 is encoded as 75). Returns 1 when
// the file was written, else 0.
int SavePanoramaJpeg(const std::string& fileName);

// The panorama (or its save frame) as an uncompressed 32-bit BMP file. Returns 1 when
// the file was written, else 0.
int SavePanoramaBmp(const std::string& fileName);

}  // namespace qvx
