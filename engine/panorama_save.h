// Saving the composed panorama (with the logo strip stamped over its bottom rows).
//
// Both writers mark the program busy while they work. When the file was written they play
// the completion sound; when it was not (the panorama is empty or too large for the format,
// memory ran out, the file cannot be created or written) they tell the user through the host
// which file and why, and play no sound. A failed save never leaves a cut-off file: a file
// of that name that was there before stays as it was.
#pragma once

#include <string>

namespace qvx {

// The panorama as a JPEG file at quality 60 + 5 x Settings.JpegQualityIndex (a quality
// outside 50..100 is encoded as 75). Returns 1 when the file was written, else 0.
int SavePanoramaJpeg(const std::string& fileName);

// The panorama as an uncompressed 32-bit BMP file. Returns 1 when the file was written,
// else 0.
int SavePanoramaBmp(const std::string& fileName);

}  // namespace qvx
