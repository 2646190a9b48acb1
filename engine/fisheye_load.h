// Loading one picture of a fisheye set and cutting the square around its circle.
//
// In: the file name, Engine.CirclePositioned (0 for the first file of a set), the
// settings (drum pictures, portrait mode, auto-lock) and, for the first file, the set's
// file names for the circle detection. Out: Engine.CutSquare, S x S cells cut at
// (CutSquareX, CutSquareY), black where the square leaves the picture.
//
// The first file of a set first checks from the files' headers that the set fits the
// memory available, then detects the circle from all shots, sets up the work images for
// S = its height (drum pictures enlarged to 4:3 first) and runs the circle-positioning
// dialog through the host; later files are cut at the same place. Portrait sets turn each
// picture a quarter turn counter-clockwise before the cut.
#pragma once

#include <string>

namespace qvx {

// Results of LoadAndPositionFisheye.
inline constexpr int kLoadCut = 1;           // the picture is cut into CutSquare
inline constexpr int kLoadDialogClosed = 0;  // the same, but the dialog was closed
inline constexpr int kLoadRefused = -1;      // the file cannot be used; the user was told

// Loads the file `fileName` (blanks at both ends ignored) and cuts it. A file that is
// missing, cannot be decoded (or a file of the set, for the first one), differs in size
// from the first picture of the set, or is too large to set up is refused with a message
// naming it; CirclePositioned and CutSquare then keep what they held. Every refusal of a
// first file but two comes before the work images are set up, so they keep the set they
// held; a picture too large for them leaves them released (S = 0), and one whose turned
// copy cannot be made leaves them set up for it, blank.
int LoadAndPositionFisheye(const std::string& fileName);

}  // namespace qvx
