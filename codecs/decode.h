// Picture decoding into `Decoded` (codecs/decoded_picture.h).
//
// Every reader of picture files follows one rule: a name whose last four characters,
// lower-cased, are ".tif" goes to LoadTiffFile; any other file is read whole and goes to
// LoadPictureFromMemory (JPEG, BMP, GIF). Both end with PadToFourThirds.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qvx {

// Decodes a whole picture file held in memory. Returns true on success; on failure
// `Decoded` is left exactly as it was.
bool LoadPictureFromMemory(std::span<const uint8_t> bytes);

// Reads an uncompressed 8-bit RGB TIFF file. Returns 1 on success, 0 when refused (then
// `Decoded` is left as it was).
int LoadTiffFile(const std::string& fileName);

// Pads a picture of about 3:2 to 4:3 with black rows above and below, in place.
void PadToFourThirds();

// The choice of decoder by name, for callers that hold a file name. Returns true when
// the file was decoded; false when it cannot be read or decoded (`Decoded` unchanged).
bool DecodePictureFile(const std::string& fileName);

}  // namespace qvx
