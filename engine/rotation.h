// Rotation of the shots about the centres of their rectangles.
//
// The quick rotation turns the committed fisheye square into the working rectangle,
// nearest pixel, so every click of a rotate button shows at once; the committed rotation
// resamples the square with the cubic resampler and copies the result back over it.
// Which rectangles are turned: the one in `Engine.WorkArea`, or all three in multi mode,
// always by the angle of the rectangle in `WorkArea`.
#pragma once

#include <cstdint>

namespace qvx {

// Quick preview: fisheye square -> working rectangle, turned by the work area's rotate
// angle (positive turns the picture clockwise on screen). Runs at high process priority,
// ends with ComposePanorama and returns at normal priority. Columns and rows 0 and the
// last two of the rectangle keep what they held; a side below 6 leaves the rectangle as
// it was (the limits of the copy leave no pixel to copy).
void RotateFisheyeSquare();

// Bakes the rotate angle into the squares: sets BusyFlag, then TransformFisheyes(1).
void CommitFisheyeRotation();

// Remaps the selected squares into their working rectangles with the resampler's
// mapping `mode`, copies each result back over its square, composes and resets the
// corrections to neutral. Selection: the rectangle in WorkArea (none for a value other
// than 2..4), or rectangles 1, 2, 3 in multi mode.
void TransformFisheyes(int32_t mode);

}  // namespace qvx
