// Picture decoding into `Decoded` (codecs/decoded_picture.h).
//
// Every reader of picture files follows one rule: a name whose last four characters,
// lower-cased, are ".tif" goes to LoadTiffFile; any other file is read whole and goes to
// LoadPictureFromMemory (JPEG, BMP, GIF, told apart by their first bytes). Both end with
// PadToFourThirds.
//
// Whatever a file holds, decoding never reads or writes outside a buffer: a broken,
// truncated or oversized picture is refused, and a refusal leaves `Decoded` exactly as it
// was. Pictures larger than kMaxDecodedSide on a side or kMaxDecodedPixels in all are
// refused before any memory is taken for them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/pixel_image.h"

namespace qvx {

inline constexpr int64_t kMaxDecodedSide = 65535;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing builds refuse smaller pictures, so that the fuzzer spends its time on parsing
// rather than on filling gigabytes.
inline constexpr int64_t kMaxDecodedPixels = int64_t{1} << 22;
#else
inline constexpr int64_t kMaxDecodedPixels = int64_t{1} << 28;
#endif

// Decodes a whole JPEG, BMP or GIF file held in memory into `Decoded`, upright, at the
// file's pixel size (EXIF orientation is not applied; a GIF gives its first frame, its
// transparent pixels black; grey and CMYK JPEGs come out as RGB). A JPEG cut short
// decodes as far as its data go, the rest filled as libjpeg fills it. Returns true on
// success; on failure `Decoded` is left exactly as it was.
bool LoadPictureFromMemory(std::span<const uint8_t> bytes);

// Decodes a whole JPEG, BMP or GIF file held in memory into a picture of the caller's, as
// LoadPictureFromMemory does but without the aspect step and without touching `Decoded`.
// `out` gets lower bound 0, kDecodedSpareRows zero spare rows and bottom-up rows at the
// file's pixel size. Returns false (and leaves `out` empty) when the file is refused.
bool DecodePicture(std::span<const uint8_t> bytes, PixelImage& out);

// Reads an uncompressed 8-bit RGB TIFF file (the first picture of it) into `Decoded`.
// Bytes the file does not hold read as 0. Returns 1 on success, 0 when the file is
// refused or cannot be read (then `Decoded` is left as it was).
int LoadTiffFile(const std::string& fileName);

// Pads a picture of about 3:2 (1.48 < width / height < 1.52) to 4:3 with black rows
// below and above, in place. Pictures too short to have a row of black below keep their
// bottom row at row 0.
void PadToFourThirds();

// The choice of decoder by name, for callers that hold a file name. Returns true when
// the file was decoded; false when it cannot be read or decoded (`Decoded` unchanged).
bool DecodePictureFile(const std::string& fileName);

}  // namespace qvx
