// The work images of a fisheye set and the geometry its first picture fixes.
#pragma once

#include <cstdint>

namespace qvx {

// Sets up every work image and the geometry for the side S = `height` (the height of
// the first picture of a set as decoded and padded); `width` is not used. Resets the
// colour sliders, the distances, the angle range, the pending action and the stitch
// state (InitStitchState), and rebuilds the viewer tables and the panorama's bitmap
// header. The images are zero-filled; a set of the same side as the last one reuses their
// memory. Returns false when the images cannot be allocated: the set cannot be used,
// every work image is then empty with S = 0, and the views are told so.
bool AllocateWorkImages(int32_t width, int32_t height);

// Blanks the work images (spare rows included; not the cut square) before the pictures
// of a new set are read, and repaints the views; nothing happens before the view
// windows exist.
void ClearWorkImages();

}  // namespace qvx
