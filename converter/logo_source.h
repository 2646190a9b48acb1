// The converter's source picture: a file decoded, checked for the one accepted size and
// copied into the source buffer, top row first.
//
// A picture is decoded into a picture of its own first; only a 500 x 500 picture is
// copied into the 500 x 510 buffer, so no file can write past it. Every other outcome
// leaves a zeroed buffer and a size of 480 x 480, which "Convert" refuses.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/pixel_image.h"
#include "codecs/decoded_picture.h"

namespace qvx {

// Decodes a whole picture file (JPEG, BMP, GIF) held in memory. On success the size goes
// to `width` and `height`, and a 500 x 500 picture is copied into `buffer` top row first
// (2000 bytes a row); a picture of another size is not copied. A file that cannot be
// decoded leaves the buffer and both sizes unchanged and returns false. `report` says
// what the decode found wrong with the file either way (a damaged picture decodes).
bool LoadPictureIntoBuffer(std::span<const uint8_t> fileBytes, PixelImage& buffer, int32_t& width,
                           int32_t& height, DecodeReport& report);

// The size test on Converter's source: empty text for 500 x 500; otherwise the message
// " Inadmissible size of the image: <width>x<height>", and then both sizes become 480
// and the buffer is zeroed.
std::string SizeTest();

// Loads `name` from `folder` (any spelling of the name) into Converter's zeroed source
// buffer, runs the size test and refreshes the preview's bitmap header. The file's header
// is checked first (PictureHeaderAcceptable, codecs/decode.h): a size no picture has,
// beyond the limits or far more than the file holds is refused before anything is
// decoded. So is, before it is read, a file longer than a 500 x 500 picture's can be
// (MostPictureFileBytes): as no picture when its header gives no size, else as too large
// to be a logo. Returns the text for the size label: empty for a usable picture, the size
// message, " Cannot read the image: <name>" for a file that cannot be read or is no
// picture, " <name> is too large to be a logo: <bytes> bytes", or " <name> " and the cause
// for any other refusal (not enough memory, the header's size). A refused picture is
// refused as a wrong size is. A usable picture whose data end early is kept with
// Converter.SourceDamaged set.
std::string LoadLogoSource(const std::string& folder, const std::string& name);

// The warning for a damaged source picture, naming its file, as the stitcher gives it
// for a damaged shot.
std::string DamagedSourceText(const std::string& path);

// The 240 x 240 black preview of an empty list: the buffer zeroed, the header refreshed.
void ShowEmptySource();

// PreviewBitmapInfo := SourceWidth x -SourceHeight, 32 bits.
void RefreshPreviewBitmapInfo();

}  // namespace qvx
