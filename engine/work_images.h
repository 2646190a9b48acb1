// The work images of a fisheye set and the geometry its first picture fixes.
#pragma once

#include <cstdint>

namespace qvx {

// Sets up every work image and the geometry for the side S = `height` (the height of
// the first picture of a set as decoded and padded); `width` is not used. Returns false
// when the images cannot be allocated: the set cannot be used, and every work image is
// then empty with S = 0.
bool AllocateWorkImages(int32_t width, int32_t height);

// Blanks the work images before the pictures of a new set are read and repaints the
// views; nothing happens before the view windows exist.
void ClearWorkImages();

}  // namespace qvx
