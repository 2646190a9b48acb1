// The most bytes a picture file may hold, so that a reader can refuse a larger file at
// once instead of reading it whole.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qvx {

// The most bytes a file of one picture of width x height pixels may plausibly hold:
// 16 bytes a pixel (a JPEG of any quality takes at most about ten, a 32-bit BMP four)
// and 16 MiB for what cameras and editors store beside the picture (EXIF, colour
// profiles, previews). A file whose header gives no size counts as a picture of none.
constexpr int64_t MostPictureFileBytes(int64_t width, int64_t height) {
  constexpr int64_t kBesideThePicture = int64_t{16} << 20;
  if (width <= 0 || height <= 0) return kBesideThePicture;
  const int64_t pixels = std::min(width, int64_t{1} << 31) * std::min(height, int64_t{1} << 31);
  return 16 * std::min(pixels, int64_t{1} << 40) + kBesideThePicture;
}

}  // namespace qvx
