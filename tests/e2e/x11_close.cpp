// x11_close WINDOW-ID: closes a window the way its close button would.
#include "x11_delete_window.h"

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
  SendDeleteWindow(Dpy, std::strtoul(argv[1], nullptr, 0));
  XCloseDisplay(Dpy);
  return 0;
}
