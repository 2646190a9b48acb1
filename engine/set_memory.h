// Whether a fisheye set fits the memory at hand, judged from its files' headers before
// any picture of it is decoded, and whether each file can hold the picture it claims.
//
// A set holds every shot decoded at once (for the circle detection), then the work
// images of side S: three fisheye squares, three working rectangles and the cut square
// (S x S each), the panorama and its mask (2S x S each). A file that claims a huge size
// would take all of that and minutes of work before anything could be said, so the set
// is refused up front, naming the file that asks for the most.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/memory.h"

namespace qvx {

// The claimed size of one file of a set (0 x 0 when its header gives none).
struct ClaimedSize {
  int64_t width = 0, height = 0;
};

// Bytes a set of these files needs at its peak: the shots, one decode in progress, the
// work images for the largest of them and the copies the cut and the stitch make.
// `drum` is the drum-pictures setting (S is then the picture's width).
int64_t SetMemoryNeeded(std::span<const ClaimedSize> files, bool drum);

// Whether the files of a set may be decoded side by side without raising the set's peak:
// their decoders' buffers taken all at once are no more than the work images set up
// later beside the same shots. Always so for fisheye shots of 4:3, 3:2 or 2:1; a very wide
// picture, whose work images are small for its pixels, is decoded one file at a time.
bool DecodesFitSideBySide(std::span<const ClaimedSize> files, bool drum);

// Whether the file `name` claims far more pixels than its bytes can hold
// (HeaderClaimsMoreThanFileHolds, codecs/decode.h, the rule logos follow too). `size` is
// the size its header claims; `reason` then says so.
bool ClaimsMoreThanItHolds(const std::string& name, ClaimedSize size, std::string& reason);
// The same from the file's header (false when it cannot be read).
bool ClaimsMoreThanItHolds(const std::string& name);

// Why a set that needs `needed` bytes does not fit the `available` ones, saying what
// limits them: "the set needs about 2.70 GB; the process's address space limit
// (ulimit -v) leaves 2.66 GB" (or the data size limit, the control group's limit, or
// "this computer has ... available"). The two figures never read the same: more
// decimals, MB or bytes where one decimal of GB would round them alike.
std::string MemoryShortfallText(int64_t needed, int64_t available, platform::MemoryBound bound);

// Why the set cannot be loaded when memory ran out while it was loading (a shot could not
// be decoded, or the work images or a copy could not be had, after SetFitsInMemory let the
// set through), naming what limits the memory now as SetFitsInMemory does: "measures W x H
// pixels: " (the file that failed, "cannot be decoded: " when its size is unknown) and
// MemoryShortfallText of what the set needs and what is left now (kept blocks counted),
// or, where what is left still reads as enough, "the memory ran out while the set was
// loading; " and what the limit leaves.
std::string SetOutOfMemoryReason(int64_t width, int64_t height);

// Reads the headers of the set's files (Engine.SetFileNames; two in the two-fisheye
// build) and returns false, after a message naming the file, when a file claims more than
// it holds (above), or when the set needs more than the memory available
// (platform/memory.h; "... measures W x H pixels: " and the shortfall above, naming the
// largest file). Files whose header cannot be read are left to the decoder, which names
// them.
bool SetFitsInMemory();

// DecodesFitSideBySide for the set's files, from their headers (false when a header cannot
// be read).
bool SetDecodesSideBySide();

}  // namespace qvx
