// x11_incr_owner BYTES TEXT: owns the CLIPBOARD selection and answers a request for its
// text as a large one is sent, in pieces (INCR), announcing BYTES but sending only TEXT.
// Prints "ready" once it owns the selection; serves until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x11_incr_owner BYTES TEXT\n");
    return 2;
  }
  const unsigned long Announced = std::strtoul(argv[1], nullptr, 10);
  const std::string Text = argv[2];
  Display *Dpy = XOpenDisplay(nullptr);
  if (Dpy == nullptr) {
    std::fprintf(stderr, "x11_incr_owner: cannot open the display\n");
    return 1;
  }
  const Window Owner = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1, 1, 0, 0, 0);
  const Atom Clipboard = XInternAtom(Dpy, "CLIPBOARD", False);
  const Atom Targets = XInternAtom(Dpy, "TARGETS", False);
  const Atom Utf8 = XInternAtom(Dpy, "UTF8_STRING", False);
  const Atom Incr = XInternAtom(Dpy, "INCR", False);
  XSetSelectionOwner(Dpy, Clipboard, Owner, CurrentTime);
  if (XGetSelectionOwner(Dpy, Clipboard) != Owner) {
    std::fprintf(stderr, "x11_incr_owner: the clipboard was not taken\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  // A transfer under way: the requestor's window and property, and what is left to send.
  Window To = None;
  Atom Property = None;
  int Sent = 0; // 0: announced only; 1: the text sent; 2: the end sent
  for (;;) {
    XEvent Event;
    XNextEvent(Dpy, &Event);
    if (Event.type == SelectionRequest) {
      const XSelectionRequestEvent &Request = Event.xselectionrequest;
      XSelectionEvent Reply{};
      Reply.type = SelectionNotify;
      Reply.requestor = Request.requestor;
      Reply.selection = Request.selection;
      Reply.target = Request.target;
      Reply.time = Request.time;
      Reply.property = Request.property == None ? Request.target : Request.property;
      if (Request.target == Targets) {
        const Atom Offered[] = {Targets, Utf8, XA_STRING};
        XChangeProperty(Dpy, Request.requestor, Reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(Offered), 3);
      } else if (Request.target == Utf8 || Request.target == XA_STRING) {
        // Announced as this many bytes, to come in pieces after each deletion.
        const long Size[] = {long(Announced)};
        XSelectInput(Dpy, Request.requestor, PropertyChangeMask);
        XChangeProperty(Dpy, Request.requestor, Reply.property, Incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(Size), 1);
        To = Request.requestor;
        Property = Reply.property;
        Sent = 0;
      } else {
        Reply.property = None;
      }
      XSendEvent(Dpy, Request.requestor, False, 0, reinterpret_cast<XEvent *>(&Reply));
      XFlush(Dpy);
    } else if (Event.type == PropertyNotify && Event.xproperty.window == To &&
               Event.xproperty.atom == Property && Event.xproperty.state == PropertyDelete &&
               Sent < 2) {
      // The requestor took the last piece: the next one, and then an empty one to end.
      const std::string Piece = Sent == 0 ? Text : std::string();
      XChangeProperty(Dpy, To, Property, Utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(Piece.data()), int(Piece.size()));
      XFlush(Dpy);
      if (++Sent == 2)
        To = None;
    } else if (Event.type == SelectionClear) {
      return 0;
    }
  }
}
