// The slot loader: one file of a set into the fisheye square and the working rectangle of
// its slot.
//
// The file is loaded and cut (LoadAndPositionFisheye), the cut square is scaled by the
// lens factor into the slot's fisheye square (RemapImage, lens-scale mode) and the square
// is copied, spare rows included, over the slot's working rectangle. Three-fisheye sets
// put file 1 into rectangle 1, file 2 into rectangle 3 and file 3 into rectangle 2, so the
// panorama shows files 1, 2, 3 and 1 again from left to right; two-fisheye sets put file k
// into rectangle k.
#pragma once

#include <string>

namespace qvx {

// The rectangle 1..3 that slot 1..3 fills in the running build; 0 for any other slot.
int RectOfSlot(int slot);

// The lens factor of the lens value L: L - L/20 below 1, else L - L/30.
float LensFactorOf(float lens);

// Loads `file` into `slot` (1..3). Returns 0 when loaded, -1 when refused: the first
// file's positioning dialog was closed, the file cannot be used (the user was told which
// and why), or slot 1 of the set was not loaded.
int LoadFisheyeSlot(const std::string& file, int slot);

}  // namespace qvx
