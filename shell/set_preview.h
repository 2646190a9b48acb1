// The preview of the "Load fisheye set" dialog: the decoded picture turned for portrait
// sets and drawn into the preview pane at its own aspect.
#pragma once

#include <cstdint>

#include "platform/ui.h"

namespace qvx {

// Turns Decoded a quarter turn anticlockwise as seen on screen (the top of the picture
// comes to the left side) and swaps its width and height: source pixel (x, y), rows
// counted from the bottom, lands at column H - 1 - y of row x. Runs one message-pump
// pass first. A picture that cannot be turned (no memory) is left as it was.
void RotatePreviewImage();

// Where a W x H picture goes in a pane of cw x ch pixels: across the whole width when it
// is wider than high, else over the whole height, centred the other way (r = W / H as a
// 32-bit float, positions and sizes rounded half to even). A picture flatter than the
// pane overflows it at top and bottom.
ui::Rect PreviewPlacement(int paneWidth, int paneHeight, int pictureWidth, int pictureHeight);

// The preview pane's callback: paints Decoded, halftone-stretched to PreviewPlacement;
// nothing while there is no decoded picture.
intptr_t SetPreviewPaintProc(ui::Window pane, const ui::Message& message);

}  // namespace qvx
