// x11_ink WINDOW-ID X Y WIDTH HEIGHT: prints how many pixels of that rectangle of the
// window differ from its commonest colour (its background): 0 for a blank field.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <map>

int main(int argc, char **argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: x11_ink WINDOW-ID X Y WIDTH HEIGHT\n");
    return 2;
  }
  Display *Dpy = XOpenDisplay(nullptr);
  if (Dpy == nullptr) {
    std::fprintf(stderr, "x11_ink: cannot open the display\n");
    return 1;
  }
  const int X = std::atoi(argv[2]), Y = std::atoi(argv[3]);
  const unsigned Width = unsigned(std::atoi(argv[4])), Height = unsigned(std::atoi(argv[5]));
  XImage *Image =
      XGetImage(Dpy, std::strtoul(argv[1], nullptr, 0), X, Y, Width, Height, AllPlanes, ZPixmap);
  if (Image == nullptr) {
    std::fprintf(stderr, "x11_ink: cannot read the window's pixels\n");
    return 1;
  }
  std::map<unsigned long, unsigned> Counts;
  for (unsigned Row = 0; Row < Height; ++Row)
    for (unsigned Column = 0; Column < Width; ++Column)
      ++Counts[XGetPixel(Image, int(Column), int(Row))];
  unsigned Commonest = 0;
  for (const auto &[Pixel, Count] : Counts)
    Commonest = Count > Commonest ? Count : Commonest;
  std::printf("%u\n", Width * Height - Commonest);
  XDestroyImage(Image);
  XCloseDisplay(Dpy);
  return 0;
}
