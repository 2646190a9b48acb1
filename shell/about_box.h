// The about box "Orbivista": the product name and version, a picture and two links (the
// maker's web page and support mail). Opened from the start screen and from "&About
// Stitcher"; built anew each time, modal, owned by the main window when there is one.
#pragma once

#include <cstdint>

#include "platform/ui.h"

namespace qvx {

inline constexpr int kAboutTextLabel = 2001;
inline constexpr int kAboutMailLink = 2002;
inline constexpr int kAboutWebLink = 2004;

void ShowAboutDialog();
intptr_t AboutDialogProc(ui::Window window, const ui::Message& message);

}  // namespace qvx
