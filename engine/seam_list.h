// The seam list: the seam sizes a user picks from (the tools panels' list 604, the options
// dialog's), counted by SettingsRecord.SeamSizeIndex from 0. SeamSize is the number its
// chosen item reads as. Each size carries the ramp factor k = 1 / (1 - 2 SeamSize) that the
// seam blenders use with it (engine/seams.h), so the list and the blenders agree.
//
// The list follows the build (Variant.FisheyeCount):
//   three fisheyes  ".30" ".40" ".45" ".48"          k 2.5, 5, 10, 25
//   two fisheyes    ".10" ".25" ".30" ".40" ".45"    k 1.25, 2, 2.5, 5, 10
#pragma once

#include <span>
#include <string>
#include <vector>

namespace qvx {

struct SeamListEntry {
  const char* text;  // the list item
  float seamSize;    // the 32-bit float the item's text reads as
  float rampFactor;  // k of the seam blenders for that size
};

// The running build's list, in the order of its items.
std::span<const SeamListEntry> SeamList();

// The texts of SeamList(), in order.
std::vector<std::string> SeamListItems();

// The number at the start of a list item's text (".45" is 0.45, "15" is 15); 0 when the
// text starts with none, as an empty selection does.
double ListItemNumber(const std::string& text);

// SeamSize for a seam index: its item's number, 0 for an index outside the list.
float SeamSizeOfIndex(int index);

// The ramp factor of the list entry whose size equals `seamSize` exactly; `unchanged` when
// no entry of the build's list has that size.
float RampFactorOf(float seamSize, float unchanged);

}  // namespace qvx
