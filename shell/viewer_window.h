// The "[360] panoramic viewer" window: its dialog callback, its repaint, the copy of the
// frame into it and its size.
//
// The main window creates the viewer (hidden), starts its timer (ViewerTimerId, 80 ms)
// and records the window handles here. PanoViewerProc turns the viewer's messages into
// the motion of viewer.h and repaints; every repaint renders a frame and copies it 1:1
// to the client area's top left corner. The viewer cannot be closed: its close box
// hands the focus to the work view.
#pragma once

#include <cstdint>

#include "platform/canvas.h"
#include "platform/ui.h"

namespace qvx {

inline constexpr int kViewerTimerId = 1465;
inline constexpr int kViewerTimerMs = 80;
// The viewer-size menu items 1..6 are these commands in order.
inline constexpr int kViewerSizeFirstCommand = 509;

// The viewer's dialog callback.
intptr_t PanoViewerProc(ui::Window window, const ui::Message& message);

// One repaint of the viewer into `canvas`: the motion step, the frame, and its copy to
// the window. A drag whose cursor has left the window ends here without drawing.
void UpdateViewer(ui::Canvas& canvas, ui::Window window);

// Repaints the whole viewer now, without erasing.
void RepaintPanoViewer();

// The frame size from Settings.ViewerSizeIndex (an index outside 1..6 changes nothing);
// when the viewer exists it is repainted and its client area resized to the frame; the
// tick of the viewer-size menu moves to the index.
void ApplyViewerSize();

}  // namespace qvx
