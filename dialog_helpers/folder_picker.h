// The folder picker as the stitcher's and the converter's dialogs ask for it: a start
// folder in, a folder with exactly one trailing '/' out. It keeps no state of its own.
#pragma once

#include <string>

#include "platform/ui.h"

namespace qvx {

// The folder picker titled `title`, starting at `startFolder` (trailing '/' removed, at
// most 254 characters). Returns the chosen folder with exactly one trailing '/', or
// empty text when cancelled.
std::string BrowseForFolder(ui::Window owner, const std::string& startFolder,
                            const std::string& title = "Select DIR");

}  // namespace qvx
