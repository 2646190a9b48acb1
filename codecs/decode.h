// Picture decoding into `Decoded` (codecs/decoded_picture.h).
//
// Every reader of picture files follows one rule: a name whose last four characters,
// lower-cased, are ".tif" goes to LoadTiffFile; any other file is read and goes to
// LoadPictureFromMemory (JPEG, BMP, GIF, told apart by their first bytes). Both end with
// PadToFourThirds. A file is read only as far as its picture can need: a JPEG up to its
// end-of-picture marker, and no file beyond what a picture of its header's size can take
// (MostPictureFileBytes, codecs/picture_file_bound.h), so bytes after the picture (a
// camera's trailer, padding) cost neither time nor memory.
//
// Whatever a file holds, decoding never reads or writes outside a buffer: a broken,
// truncated or oversized picture is refused, and a refusal leaves `Decoded` exactly as it
// was. Pictures larger than kMaxDecodedSide on a side or kMaxDecodedPixels in all are
// refused before any memory is taken for them.
//
// Every decode, failed or not, leaves in `Decoded.Report` what it found wrong with the
// file: why it was refused (not enough memory among the causes), or that it decoded but
// is damaged (its data end early). Memory that cannot be had, wherever a decoder asks for
// it, is a refusal for want of memory, never an exception.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/pixel_image.h"
#include "codecs/decoded_picture.h"

namespace qvx {

inline constexpr int64_t kMaxDecodedSide = 65535;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing builds refuse smaller pictures, so that the fuzzer spends its time on parsing
// rather than on filling gigabytes.
inline constexpr int64_t kMaxDecodedPixels = int64_t{1} << 22;
#else
inline constexpr int64_t kMaxDecodedPixels = int64_t{1} << 28;
#endif

// Whether a picture of width x height may be decoded at all.
bool PictureSizeAllowed(int64_t width, int64_t height);
// Why a header's size cannot be decoded: ImpossibleSize for a side of 0 or less,
// TooLarge beyond the limits above, None when PictureSizeAllowed.
DecodeProblem SizeProblem(int64_t width, int64_t height);

// Whether a file of `fileBytes` bytes whose header claims width x height pixels claims
// far more than it can hold: more than 16 megapixels with over a thousand pixels for each
// byte. A photograph's file holds a byte for every few dozen pixels (baseline JPEG can
// never pass about 340 pixels a byte, uncompressed TIFF holds three bytes a pixel); only
// the header of such a file is large, and decoding it would cost gigabytes and seconds
// for a picture that is nearly all missing. Pictures up to 16 megapixels are never judged so.
bool HeaderClaimsMoreThanFileHolds(int64_t width, int64_t height, int64_t fileBytes);

// The check of a picture file's header before it is decoded (ReadPictureSize, the
// choice of decoder by name): false, with the cause and the claimed size in `report`,
// when the size is impossible, beyond the limits, or far more than the file can hold.
// A file whose header gives no size passes; its decoder judges it.
bool PictureHeaderAcceptable(const std::string& fileName, DecodeReport& report);

// Decodes a whole JPEG, BMP or GIF file held in memory into `Decoded`, upright, at the
// file's pixel size (EXIF orientation is not applied; a GIF gives its first frame, its
// transparent pixels black; grey and CMYK JPEGs come out as RGB). A JPEG cut short
// decodes as far as its data go, the rest filled as libjpeg fills it, and is reported
// damaged; one that ends right after its headers is refused. Returns true on success; on
// failure `Decoded` is left exactly as it was.
bool LoadPictureFromMemory(std::span<const uint8_t> bytes);

// Decodes a whole JPEG, BMP or GIF file held in memory into a picture of the caller's, as
// LoadPictureFromMemory does but without the aspect step and without touching `Decoded`.
// `out` gets lower bound 0, kDecodedSpareRows zero spare rows and bottom-up rows at the
// file's pixel size; `report` what was found wrong with the file. Returns false (and
// leaves `out` empty) when the file is refused.
bool DecodePicture(std::span<const uint8_t> bytes, PixelImage& out, DecodeReport& report);

// Reads an uncompressed 8-bit RGB TIFF file (the first picture of it) into `Decoded`.
// Bytes the file does not hold read as 0 (the picture is then reported damaged); a file
// that holds not one whole row of pixels is refused. Returns 1 on success, 0 when the file is
// refused or cannot be read (then `Decoded` is left as it was).
int LoadTiffFile(const std::string& fileName);

// Pads a picture of about 3:2 (1.48 < width / height < 1.52) to 4:3 with black rows
// below and above, in place. Pictures too short to have a row of black below keep their
// bottom row at row 0.
void PadToFourThirds();

// The choice of decoder by name, for callers that hold a file name. Returns true when
// the file was decoded; false when it cannot be read or decoded (`Decoded` unchanged).
bool DecodePictureFile(const std::string& fileName);

// DecodePictureFile into a picture of the caller's (aspect step included), `Decoded` left
// alone: several files may be decoded so at once, on threads of their own, each with its
// own picture and report. Returns false (and leaves `out` empty) when the file cannot be
// read or decoded; `report` says what was found wrong with it either way.
bool DecodePictureFileInto(const std::string& fileName, PixelImage& out, DecodeReport& report);

// What a report says of its file, as the end of a sentence that begins with the file's
// name ("cannot be read as a picture"); empty when there is nothing to say.
std::string DecodeProblemText(const DecodeReport& report);

// The pixel size a picture file's header claims, read from the header alone (the choice
// of decoder by name, as above). Returns false when the file cannot be read or its
// header gives no size; the size before the aspect step.
bool ReadPictureSize(const std::string& fileName, int64_t& width, int64_t& height);

}  // namespace qvx
