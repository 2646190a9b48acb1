// DecodedPicture: the last picture file decoded, whatever its size and format.
//
// Columns 0..DecodedWidth-1, rows 0..DecodedHeight+4 (lower bound 0; the 5 rows above
// the picture are zero spare rows), bottom-up 0x00RRGGBB cells. Every successful decode
// replaces it; a failed decode leaves the picture and both sizes as they were.
//
// `Report` tells what the last decode, failed or not, found wrong with its file, so that
// a message can name the file and the cause.
#pragma once

#include <cstdint>

#include "base/pixel_image.h"

namespace qvx {

inline constexpr int kDecodedSpareRows = 5;

enum class DecodeProblem {
  None,
  Unreadable,      // the file cannot be opened or read
  NotAPicture,     // not a picture of a known format, or broken beyond use
  ImpossibleSize,  // the header claims a width or height of 0 or less
  TooLarge,        // the header claims more pixels than a picture may have
  // The header claims far more pixels than the file's bytes can hold: no picture file
  // is that small, and decoding it would take gigabytes for a picture mostly missing.
  ClaimsMoreThanItHolds,
  OutOfMemory,    // the memory for the picture cannot be had
  NoPictureData,  // the headers are there, but no picture data follow them
  TooManyScans,   // a JPEG with more scans than any encoder writes
};

struct DecodeReport {
  DecodeProblem problem = DecodeProblem::None;  // why the decode failed
  int64_t width = 0, height = 0;                // the size the header claims, once read
  int64_t fileBytes = 0;                        // the file's length, for ClaimsMoreThanItHolds
  // Decoded, but the picture data end early or are corrupt: part of the picture is grey
  // or black in place of what the camera saw.
  bool damaged = false;
};

struct DecodedState {
  PixelImage DecodedPicture;
  int32_t DecodedWidth = 0;
  int32_t DecodedHeight = 0;
  DecodeReport Report;
};

extern DecodedState Decoded;

void ResetDecodedState();

}  // namespace qvx
