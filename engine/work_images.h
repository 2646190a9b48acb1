// The work images of a fisheye set and the geometry its first picture fixes.
#pragma once

#include <cstdint>

namespace qvx {

// Sets up every work image and the geometry for the side S = `height` (the height of
// the first picture of a set as decoded and padded); `width` is not used. Resets the
// colour sliders, the distances, the angle range, the pending action and the stitch
// state (InitStitchState), and rebuilds the viewer tables and the panorama's bitmap
// header. The images are zero-filled; a set of the same side as the last one reuses their
// memory. Whatever set they held is gone (Engine.SetInWorkImages 0). Returns false when
// the images cannot be allocated: the set cannot be used, and the state is that of
// ReleaseWorkImages.
bool AllocateWorkImages(int32_t width, int32_t height);

// The engine's state before any set: every work image released (its blocks kept for the
// next set), S and the panorama size 0, the stitch state reset, the viewer and the work
// view handed the empty panorama, and the views repainted empty once they exist.
void ReleaseWorkImages();

}  // namespace qvx
