// Asks a window to close as a window manager would, with WM_DELETE_WINDOW: there is no
// window manager under a bare Xvfb, and destroying the window would not be a close.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x11_close WINDOW-ID\n");
    return 2;
  }
  Display *Dpy = XOpenDisplay(nullptr);
  if (Dpy == nullptr) {
    std::fprintf(stderr, "x11_close: cannot open the display\n");
    return 1;
  }
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = std::strtoul(argv[1], nullptr, 0);
  Event.xclient.message_type = XInternAtom(Dpy, "WM_PROTOCOLS", False);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(XInternAtom(Dpy, "WM_DELETE_WINDOW", False));
  Event.xclient.data.l[1] = CurrentTime;
  XSendEvent(Dpy, Event.xclient.window, False, NoEventMask, &Event);
  XCloseDisplay(Dpy);
  return 0;
}
