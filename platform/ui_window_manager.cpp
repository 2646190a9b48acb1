// The window manager's side of the program's top-level windows: the hints that X11
// window managers read (ICCCM and EWMH) to stack and focus them as the classic window
// system does.
//
// In:  a top-level window being shown or hidden, its owner, its top-most state, and
//      whether it is shown without activation.
// Out: on its X window, before a window manager first looks at it,
//      - WM_TRANSIENT_FOR naming its owner (or, while the owner is hidden, the nearest
//        shown owner further up): the window manager keeps an owned window (a tools
//        panel, a dialog, a message box) above its owner and raises it with the owner;
//      - _NET_WM_STATE_ABOVE for a top-most window, which then stays above the others;
//      - _NET_WM_USER_TIME 0 for a window shown without activation, which the window
//        manager then does not focus;
//      - _MOTIF_WM_HINTS from the window's style: the frame's buttons and what the user
//        may do to the window (a caption without WS_SYSMENU, a tools panel, has neither a
//        close box nor minimise and maximise buttons; WS_MINIMIZEBOX, WS_MAXIMIZEBOX and
//        WS_THICKFRAME add them and the sizing border).
//      Without a window manager the hints are there and nobody reads them.
//      When the program moves the keyboard to one of its windows (ShowWindow, SetFocus,
//      the end of a modal dialog; without a window manager also a click), it asks the
//      window manager to activate that window (_NET_ACTIVE_WINDOW: from an application, at
//      the time of the user's last event, naming the window of ours that was active);
//      without one, where the keyboard follows the pointer, the window takes the X input
//      focus itself.
//
// The toolkit makes a new X window each time a hidden top-level window is shown and maps
// it at once. The server is grabbed from before that until the hints are set, so that a
// window manager never finds the window without them. Hiding an owner hands the relation
// of its shown owned windows on to the next shown owner up; showing it takes it back, and
// when the window manager maps the owner its owned windows are raised over it.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <vector>

#include "platform/ui_internal.h"

namespace qvx::ui::detail {

unsigned long Intern(const char* name) {
  return XInternAtom(fl_display, name, False);
}

std::vector<unsigned long> Property32(unsigned long xid, unsigned long property,
                                      unsigned long type) {
  std::vector<unsigned long> items;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, xid, property, 0, 1 << 16, False, type, &actual, &format,
                         &count, &after, &data) == Success &&
      data) {
    if (format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      items.assign(values, values + count);
    }
    XFree(data);
  }
  return items;
}

bool WindowManagerRuns() {
  const Atom check = Intern("_NET_SUPPORTING_WM_CHECK");
  const ::Window root = RootWindow(fl_display, fl_screen);
  const std::vector<unsigned long> named = Property32(root, check, XA_WINDOW);
  // The window the root names names itself, while the window manager lives.
  return !named.empty() && Property32(named[0], check, XA_WINDOW) == named;
}

namespace {

// _NET_WM_STATE requests (EWMH).
constexpr long kStateRemove = 0, kStateAdd = 1;
// The source of a request: a normal application.
constexpr long kSourceApplication = 1;

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr long kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr long kMwmFuncResize = 2, kMwmFuncMove = 4, kMwmFuncMinimize = 8, kMwmFuncMaximize = 16,
               kMwmFuncClose = 32;
constexpr long kMwmDecorBorder = 2, kMwmDecorResize = 4, kMwmDecorTitle = 8, kMwmDecorMenu = 16,
               kMwmDecorMinimize = 32, kMwmDecorMaximize = 64;

// The frame and the actions that the classic style of a top-level window gives it.
void WriteDecorations(const Record* r, ::Window xid) {
  long functions = kMwmFuncMove, decorations = kMwmDecorBorder;
  if ((r->style & WS_CAPTION) == WS_CAPTION) decorations |= kMwmDecorTitle;
  if (r->style & WS_SYSMENU) functions |= kMwmFuncClose, decorations |= kMwmDecorMenu;
  if (r->style & WS_MINIMIZEBOX) functions |= kMwmFuncMinimize, decorations |= kMwmDecorMinimize;
  if (r->style & WS_MAXIMIZEBOX) functions |= kMwmFuncMaximize, decorations |= kMwmDecorMaximize;
  if (r->style & WS_THICKFRAME) functions |= kMwmFuncResize, decorations |= kMwmDecorResize;
  const long hints[5] = {kMwmHintsFunctions | kMwmHintsDecorations, functions, decorations, 0, 0};
  const Atom motif = Intern("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
}

// The record's X window, 0 while it is not on the screen.
::Window ScreenWindow(const Record* r) {
  auto* window = static_cast<Fl_Window*>(r->widget);
  return window->shown() ? fl_xid(window) : 0;
}

// The X window that an owned window stays above: its owner's, or while the owner is
// hidden the nearest shown owner's further up; 0 for none.
::Window ShownOwnerWindow(const Record* r) {
  for (const Record* o = Find(r->owner); o; o = Find(o->owner))
    if (::Window xid = ScreenWindow(o)) return xid;
  return 0;
}

// Writes the window's WM_TRANSIENT_FOR when the owner it should name changed.
void WriteOwner(Record* r, ::Window xid) {
  const ::Window owner = ShownOwnerWindow(r);
  if (owner == r->screenOwner) return;
  if (owner)
    XSetTransientForHint(fl_display, xid, owner);
  else
    XDeleteProperty(fl_display, xid, XA_WM_TRANSIENT_FOR);
  r->screenOwner = owner;
}

// Every shown top-level window names the owner it stays above.
void WriteAllOwners() {
  for (auto& [handle, r] : ui_state.windows) {
    if (r->kind != Kind::TopLevel || r->owner == kNoWindow) continue;
    if (::Window xid = ScreenWindow(r.get())) WriteOwner(r.get(), xid);
  }
}

// A window manager maps a new window when it has taken it in. A window that was on the
// screen before its owner (a tools panel made during its window's first message) named
// an owner the window manager did not know yet, which it may keep as no owner at all: at
// the owner's map the owned windows name it again, now known, and are raised over it.
int RestackOwnedOnMap(void* event, void*) {
  const auto* e = static_cast<const XEvent*>(event);
  if (e->type != MapNotify) return 0;
  const ::Window owner = e->xmap.window;
  for (auto& [handle, r] : ui_state.windows) {
    if (r->kind != Kind::TopLevel || r->screenOwner != owner) continue;
    if (::Window xid = ScreenWindow(r.get())) {
      XSetTransientForHint(fl_display, xid, owner);
      XRaiseWindow(fl_display, xid);
    }
  }
  return 0;
}

// Once, before the first window is shown: from then on every map goes by RestackOwnedOnMap.
void WatchOwnersMaps() {
  if (ui_state.watchingMaps) return;
  Fl::add_system_handler(RestackOwnedOnMap, nullptr);
  ui_state.watchingMaps = true;
}

// The hints of a window that was just made and mapped, while the server is grabbed.
void WriteHintsOfNewWindow(Record* r, ::Window xid, bool withoutFocus) {
  r->screenOwner = 0;
  WriteOwner(r, xid);
  WriteDecorations(r, xid);
  if (r->topmost) {
    const Atom above = Intern("_NET_WM_STATE_ABOVE");
    XChangeProperty(fl_display, xid, Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&above), 1);
  }
  if (withoutFocus) {
    const long never = 0;
    XChangeProperty(fl_display, xid, Intern("_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&never), 1);
  }
}

}  // namespace

void TopWindow::show() {
  Record* r = FromWidget(this);
  const bool withoutFocus = r && r->showWithoutFocus;
  if (r) r->showWithoutFocus = false;
  if (shown()) {
    Fl_Window::show();  // raises it
    return;
  }
  WatchOwnersMaps();
  XGrabServer(fl_display);
  Fl_Window::show();
  if (r && shown()) WriteHintsOfNewWindow(r, fl_xid(this), withoutFocus);
  WriteAllOwners();
  XUngrabServer(fl_display);
  XFlush(fl_display);
}

void TopWindow::hide() {
  Fl_Window::hide();
  WriteAllOwners();
  XFlush(fl_display);
}

void StopWatchingMaps() {
  if (!ui_state.watchingMaps) return;
  Fl::remove_system_handler(RestackOwnedOnMap);
  ui_state.watchingMaps = false;
}

void TakeFocusOnScreen(Record* top, Window before) {
  const ::Window xid = ScreenWindow(top);
  if (!xid) return;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(fl_display, &focus, &revert);
  if (focus == xid) return;
  if (WindowManagerRuns()) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid;
    e.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = kSourceApplication;
    e.xclient.data.l[1] = static_cast<long>(fl_event_time);
    const Record* requester = Find(before);
    e.xclient.data.l[2] = static_cast<long>(requester ? ScreenWindow(requester) : 0);
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    // Only a window on the screen can take the focus. When it goes, the keyboard follows
    // the pointer again.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(fl_display, xid, &attributes) && attributes.map_state == IsViewable)
      XSetInputFocus(fl_display, xid, RevertToPointerRoot, CurrentTime);
  }
  XFlush(fl_display);
}

void SetAboveState(Record* r, bool above) {
  r->topmost = above;
  const ::Window xid = ScreenWindow(r);
  if (!xid) return;
  // A shown window asks the window manager, which keeps the state property from then on.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = Intern("_NET_WM_STATE");
  e.xclient.format = 32;
  e.xclient.data.l[0] = above ? kStateAdd : kStateRemove;
  e.xclient.data.l[1] = static_cast<long>(Intern("_NET_WM_STATE_ABOVE"));
  e.xclient.data.l[3] = kSourceApplication;
  XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(fl_display);
}

}  // namespace qvx::ui::detail
