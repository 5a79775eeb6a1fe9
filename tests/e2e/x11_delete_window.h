// Asks a window to close as a window manager would, with WM_DELETE_WINDOW: there is no
// window manager under a bare Xvfb, and destroying the window would not be a close.
#pragma once

#include <X11/Xlib.h>

inline void SendDeleteWindow(Display *Dpy, Window Target) {
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Target;
  Event.xclient.message_type = XInternAtom(Dpy, "WM_PROTOCOLS", False);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(XInternAtom(Dpy, "WM_DELETE_WINDOW", False));
  Event.xclient.data.l[1] = CurrentTime;
  XSendEvent(Dpy, Target, False, NoEventMask, &Event);
  XFlush(Dpy);
}
