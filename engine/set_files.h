// The files of a fisheye set: finding and decoding one of them, and refusing it with a
// message that names it when it cannot be used.
//
// A set is stitched from pictures of one size, each decoded from its own file. A file
// that is missing or cannot be decoded must never be stood in for by the picture decoded
// before it: the set is refused instead, and the user is told which file is at fault.
#pragma once

#include <string>

#include "base/blanks.h"
#include "base/pixel_image.h"
#include "codecs/decoded_picture.h"

namespace qvx {

// Decodes the file `name` (already trimmed) into `Decoded` by the program's choice of
// decoder; a shot that the circle detection kept for this file, while the file is
// unchanged, is moved into `Decoded` instead. Returns false, after a message naming the
// file and the cause, when it does not exist, cannot be decoded or decodes to an empty
// picture. A file that decodes but is damaged is named in a notice and the trace log.
bool DecodeSetFile(const std::string& name);

// A file of the set decoded aside: into a picture of its own, nobody told yet and
// `Decoded` untouched, so that the files of a set can be decoded side by side. Memory that
// cannot be had is a refusal in the report, never an exception.
struct SetFileDecode {
  bool found = false;    // the file exists
  bool decoded = false;  // and decoded (then `picture` holds it, aspect step included)
  PixelImage picture;
  DecodeReport report;
};
SetFileDecode DecodeSetFileAside(const std::string& name);

// The circle detection's take of file k (0-based) of the set, decoded aside from the file
// `name`: exactly what decoding it into `Decoded` would have told and left; the picture is
// then kept in Engine.KeptShots[k] for the detection and the loader, and `Decoded` is left
// without a picture (its sizes those of the kept one).
bool KeepSetFile(int k, const std::string& name, SetFileDecode&& file);
// Moves kept shot k back into `Decoded`, which then holds a whole picture again.
void RestoreKeptShot(int k);
// Frees every kept shot (a set that was refused needs them no more).
void DropKeptShots();

// Tells the user that the set cannot be loaded because of `name`, for the stated reason.
void RefuseSetFile(const std::string& name, const std::string& reason);
// Tells the user (message and trace log) that `name` decoded but is damaged: the set
// goes on with what the file holds.
void TellDamagedSetFile(const std::string& name);

// The reasons, as shown to the user.
std::string SizeMismatchReason(int width, int height, int setWidth, int setHeight);
// The first file of a set is the one whose size is wrong (its header lied, or the others
// agree among themselves).
std::string OddFirstFileReason(int width, int height, int othersWidth, int othersHeight,
                               bool damaged);

}  // namespace qvx
