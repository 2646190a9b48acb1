// The seam list: the seam sizes a user picks from (the tools panels' list 604, the options
// dialog's), counted by SettingsRecord.SeamSizeIndex from 0. SeamSize is the number its
// chosen item reads as.
#pragma once

#include <string>
#include <vector>

namespace qvx {

// ".30", ".40", ".45", ".48".
std::vector<std::string> SeamListItems();

// The number at the start of a list item's text (".45" is 0.45, "15" is 15); 0 when the
// text starts with none, as an empty selection does.
double ListItemNumber(const std::string& text);

// SeamSize for a seam index: its item's number, 0 for an index outside the list.
float SeamSizeOfIndex(int index);

}  // namespace qvx
