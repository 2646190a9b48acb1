#include "platform/display.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/termination.h"

namespace qvx::platform {
namespace {

// The mode to go back to, on a display connection of its own that lives while the
// screen is switched.
struct DisplayState {
  std::mutex mutex;
  Display* display = nullptr;
  RRCrtc crtc = 0;
  RRMode oldMode = 0;
  int x = 0, y = 0;
  Rotation rotation = RR_Rotate_0;
  std::vector<RROutput> outputs;
  int oldWidth = 0, oldHeight = 0, oldWidthMm = 0, oldHeightMm = 0;
};
DisplayState display_state;

XIOErrorHandler toolkit_io_error_handler = nullptr;

// A display connection is lost: the X server has gone. At the end of a desktop session, or
// on Ctrl+C under xvfb-run, the server ends by the same signal as the program, and often
// first; the program's own signal is then on its way. When one comes within a second, the
// program ends by it without a word (there is no screen left to restore); otherwise the
// toolkit reports the lost display as before.
int OnDisplayLost(Display* display) {
  for (int waited = 0; TerminationSignal() == 0 && waited < 1000; waited += 10)
    usleep(10000);
  if (TerminationSignal() != 0) EndByTerminationSignal();
  return toolkit_io_error_handler != nullptr ? toolkit_io_error_handler(display) : 0;
}

}  // namespace

ScreenMode QueryScreen() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  int screen = DefaultScreen(display);
  ScreenMode mode{DisplayWidth(display, screen), DisplayHeight(display, screen),
                  DefaultDepth(display, screen)};
  XCloseDisplay(display);
  return mode;
}

bool SwitchDisplayMode(int width, int height) {
  std::lock_guard<std::mutex> lock(display_state.mutex);
  DisplayState& s = display_state;
  if (s.display) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  ::Window root = DefaultRootWindow(display);
  if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
      !XRRQueryVersion(display, &major, &minor) || (major == 1 && minor < 2)) {
    XCloseDisplay(display);
    return false;
  }
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  bool switched = false;
  RROutput primary = XRRGetOutputPrimary(display, root);
  for (int i = 0; resources && i < resources->noutput && !switched; ++i) {
    RROutput output = resources->outputs[i];
    if (primary && output != primary) continue;
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
    if (info && info->connection == RR_Connected && info->crtc) {
      RRMode wanted = 0;
      for (int m = 0; m < info->nmode && !wanted; ++m)
        for (int k = 0; k < resources->nmode; ++k)
          if (resources->modes[k].id == info->modes[m] &&
              static_cast<int>(resources->modes[k].width) == width &&
              static_cast<int>(resources->modes[k].height) == height)
            wanted = info->modes[m];
      XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, info->crtc);
      if (wanted && crtc) {
        s.crtc = info->crtc;
        s.oldMode = crtc->mode;
        s.x = crtc->x;
        s.y = crtc->y;
        s.rotation = crtc->rotation;
        s.outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
        int screen = DefaultScreen(display);
        s.oldWidth = DisplayWidth(display, screen);
        s.oldHeight = DisplayHeight(display, screen);
        s.oldWidthMm = DisplayWidthMM(display, screen);
        s.oldHeightMm = DisplayHeightMM(display, screen);
        Status rc =
            XRRSetCrtcConfig(display, resources, s.crtc, CurrentTime, 0, 0, wanted, s.rotation,
                             s.outputs.data(), static_cast<int>(s.outputs.size()));
        if (rc == RRSetConfigSuccess) {
          XRRSetScreenSize(display, root, width, height,
                           s.oldWidthMm * width / std::max(1, s.oldWidth),
                           s.oldHeightMm * height / std::max(1, s.oldHeight));
          XSync(display, False);
          switched = true;
        }
      }
      if (crtc) XRRFreeCrtcInfo(crtc);
    }
    if (info) XRRFreeOutputInfo(info);
  }
  if (resources) XRRFreeScreenResources(resources);
  if (!switched) {
    XCloseDisplay(display);
    return false;
  }
  s.display = display;
  return true;
}

void RestoreDisplayMode() {
  std::lock_guard<std::mutex> lock(display_state.mutex);
  DisplayState& s = display_state;
  if (!s.display) return;
  ::Window root = DefaultRootWindow(s.display);
  XRRSetScreenSize(s.display, root, s.oldWidth, s.oldHeight, s.oldWidthMm, s.oldHeightMm);
  if (XRRScreenResources* resources = XRRGetScreenResources(s.display, root)) {
    XRRSetCrtcConfig(s.display, resources, s.crtc, CurrentTime, s.x, s.y, s.oldMode, s.rotation,
                     s.outputs.data(), static_cast<int>(s.outputs.size()));
    XRRFreeScreenResources(resources);
  }
  XSync(s.display, False);
  XCloseDisplay(s.display);
  s.display = nullptr;
}

bool DisplayModeSwitched() {
  std::lock_guard<std::mutex> lock(display_state.mutex);
  return display_state.display != nullptr;
}

void InstallDisplayRestoreOnSignals() {
  SetTerminationHook(RestoreDisplayMode);
  XIOErrorHandler previous = XSetIOErrorHandler(OnDisplayLost);
  if (previous != OnDisplayLost) toolkit_io_error_handler = previous;
}

}  // namespace qvx::platform
