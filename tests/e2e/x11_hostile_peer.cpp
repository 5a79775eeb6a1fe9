// x11_hostile_peer MODE ...: a peer that misbehaves as desktops' peers can, for the tests of
// a window that must go on answering.
//   silent SELECTION        owns SELECTION (CLIPBOARD or PRIMARY) and never answers
//   targets-only SELECTION  lists its targets (STRING, having refused UTF8_STRING), and
//                           never sends the text
//   drip SELECTION          answers as a large text is sent (INCR), and then one byte
//                           every 4 s
//   late SELECTION TEXT MS  sends TEXT (UTF8_STRING), each time MS milliseconds after it
//                           was asked
//   drag WINDOW X Y         drags text onto WINDOW at X, Y (root coordinates) and drops
//                           it, and never sends the data; prints "dropped", then
//                           "finished accepted=N" when the target ends the drop
//   ping WINDOW SECONDS     a second client measuring the window: _NET_WM_PING every
//                           20 ms; prints how many were answered and the slowest answer in
//                           milliseconds, and fails where one took longer than 1 s
// Prints "ready" once it owns the selection (or the drag is under way); serves until
// killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;

Display *Dpy = nullptr;

Atom Intern(const char *Name) {
  return XInternAtom(Dpy, Name, False);
}

void Say(const char *What) {
  std::printf("%s\n", What);
  std::fflush(stdout);
}

// Waits up to Milliseconds for an event; false where none came.
bool NextEvent(XEvent &Event, int Milliseconds) {
  if (XPending(Dpy) == 0) {
    pollfd Wait{ConnectionNumber(Dpy), POLLIN, 0};
    if (poll(&Wait, 1, Milliseconds) <= 0 || XPending(Dpy) == 0)
      return false;
  }
  XNextEvent(Dpy, &Event);
  return true;
}

int Own(const std::string &Mode, const char *SelectionName, const std::string &Text = {},
        int LateMs = 0) {
  const Window Owner = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1, 1, 0, 0, 0);
  const Atom Selection = Intern(SelectionName);
  const Atom Targets = Intern("TARGETS"), Utf8 = Intern("UTF8_STRING"), Incr = Intern("INCR");
  XSetSelectionOwner(Dpy, Selection, Owner, CurrentTime);
  if (XGetSelectionOwner(Dpy, Selection) != Owner) {
    std::fprintf(stderr, "x11_hostile_peer: %s was not taken\n", SelectionName);
    return 1;
  }
  Say("ready");
  // The dripping transfer under way: its window and property.
  Window To = None;
  Atom Property = None;
  auto NextDrip = TClock::now();
  // The late answer due: its reply, and when.
  XSelectionEvent Due{};
  auto DueAt = TClock::time_point::max();
  for (;;) {
    XEvent Event;
    const bool Came = NextEvent(Event, 10);
    if (TClock::now() >= DueAt) {
      XChangeProperty(Dpy, Due.requestor, Due.property, Utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(Text.data()), int(Text.size()));
      XSendEvent(Dpy, Due.requestor, False, 0, reinterpret_cast<XEvent *>(&Due));
      XFlush(Dpy);
      DueAt = TClock::time_point::max();
    }
    if (To != None && TClock::now() >= NextDrip) {
      XChangeProperty(Dpy, To, Property, Utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>("a"), 1);
      XFlush(Dpy);
      NextDrip = TClock::now() + std::chrono::seconds(4);
    }
    if (!Came)
      continue;
    if (Event.type == SelectionClear)
      return 0;
    if (Event.type != SelectionRequest || Mode == "silent")
      continue;
    const XSelectionRequestEvent &Request = Event.xselectionrequest;
    XSelectionEvent Reply{};
    Reply.type = SelectionNotify;
    Reply.requestor = Request.requestor;
    Reply.selection = Request.selection;
    Reply.target = Request.target;
    Reply.time = Request.time;
    Reply.property = Request.property == None ? Request.target : Request.property;
    if (Mode == "late") {
      if (Request.target != Utf8) {
        Reply.property = None;
      } else {
        Due = Reply;
        DueAt = TClock::now() + std::chrono::milliseconds(LateMs);
        continue;
      }
    } else if (Mode == "targets-only") {
      if (Request.target == Targets) {
        const Atom Offered[] = {Targets, XA_STRING};
        XChangeProperty(Dpy, Request.requestor, Reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(Offered), 2);
      } else if (Request.target == XA_STRING) {
        continue; // listed, never sent
      } else {
        Reply.property = None;
      }
    } else { // drip
      const long Size[] = {1000};
      XSelectInput(Dpy, Request.requestor, PropertyChangeMask);
      XChangeProperty(Dpy, Request.requestor, Reply.property, Incr, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(Size), 1);
      To = Request.requestor;
      Property = Reply.property;
      NextDrip = TClock::now() + std::chrono::seconds(4);
    }
    XSendEvent(Dpy, Request.requestor, False, 0, reinterpret_cast<XEvent *>(&Reply));
    XFlush(Dpy);
  }
}

void SendClient(Window To, Atom Type, long D0, long D1, long D2, long D3, long D4) {
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = To;
  Event.xclient.message_type = Type;
  Event.xclient.format = 32;
  const long Data[] = {D0, D1, D2, D3, D4};
  for (int I = 0; I < 5; ++I)
    Event.xclient.data.l[I] = Data[I];
  XSendEvent(Dpy, To, False, NoEventMask, &Event);
  XFlush(Dpy);
}

// The source's side of XDND, version 5, up to the drop; the data is never sent.
int Drag(Window Target, int X, int Y) {
  const Window Source = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1, 1, 0, 0, 0);
  const Atom Selection = Intern("XdndSelection");
  XSetSelectionOwner(Dpy, Selection, Source, CurrentTime);
  const long Types[] = {long(Intern("text/plain;charset=utf-8")), long(Intern("UTF8_STRING")),
                        long(Intern("text/plain"))};
  SendClient(Target, Intern("XdndEnter"), long(Source), 5L << 24, Types[0], Types[1], Types[2]);
  const Atom StatusAtom = Intern("XdndStatus"), FinishedAtom = Intern("XdndFinished");
  const Atom Copy = Intern("XdndActionCopy");
  bool Accepted = false;
  // Moves until the target accepts (it may take a few positions to map the field).
  for (int Try = 0; Try < 100 && !Accepted; ++Try) {
    SendClient(Target, Intern("XdndPosition"), long(Source), 0, (long(X) << 16) | Y, CurrentTime,
               long(Copy));
    XEvent Event;
    const auto Until = TClock::now() + std::chrono::milliseconds(200);
    while (TClock::now() < Until && !Accepted)
      if (NextEvent(Event, 20) && Event.type == ClientMessage &&
          Event.xclient.message_type == StatusAtom)
        Accepted = (Event.xclient.data.l[1] & 1) != 0;
  }
  if (!Accepted) {
    std::fprintf(stderr, "x11_hostile_peer: the target did not accept the drag\n");
    return 1;
  }
  Say("ready");
  SendClient(Target, Intern("XdndDrop"), long(Source), 0, CurrentTime, 0, 0);
  Say("dropped");
  for (;;) {
    XEvent Event;
    if (!NextEvent(Event, 60000))
      return 1;
    if (Event.type == ClientMessage && Event.xclient.message_type == FinishedAtom) {
      std::printf("finished accepted=%ld\n", Event.xclient.data.l[1] & 1);
      std::fflush(stdout);
    }
    // A SelectionRequest for the data goes unanswered.
  }
}

int Ping(Window Target, double Seconds) {
  const Window Root = DefaultRootWindow(Dpy);
  XSelectInput(Dpy, Root, StructureNotifyMask); // where Qt sends its answer
  const Atom Protocols = Intern("WM_PROTOCOLS"), PingAtom = Intern("_NET_WM_PING");
  const auto End = TClock::now() + std::chrono::duration<double>(Seconds);
  long Serial = 1;
  int Answered = 0;
  double Slowest = 0;
  while (TClock::now() < End) {
    const auto Sent = TClock::now();
    SendClient(Target, Protocols, long(PingAtom), ++Serial, long(Target), 0, 0);
    bool Back = false;
    while (!Back) {
      XEvent Event;
      const double Waited = std::chrono::duration<double, std::milli>(TClock::now() - Sent).count();
      if (Waited > 1000) {
        std::printf("pings answered %d, then none for %.0f ms\n", Answered, Waited);
        return 1;
      }
      if (NextEvent(Event, 10) && Event.type == ClientMessage &&
          Event.xclient.message_type == Protocols && Event.xclient.data.l[1] == Serial)
        Back = true;
    }
    const double Took = std::chrono::duration<double, std::milli>(TClock::now() - Sent).count();
    ++Answered;
    Slowest = std::max(Slowest, Took);
    const auto Next = Sent + std::chrono::milliseconds(20);
    XEvent Ignored;
    while (TClock::now() < Next)
      NextEvent(Ignored, 5);
  }
  std::printf("pings answered %d, the slowest in %.1f ms\n", Answered, Slowest);
  return 0;
}

} // namespace

// A requestor's window gone while a drip goes on: the drip stops there, the peer lives.
int IgnoreError(Display *, XErrorEvent *) {
  return 0;
}

int main(int argc, char **argv) {
  const std::string Mode = argc > 1 ? argv[1] : "";
  XSetErrorHandler(IgnoreError);
  Dpy = XOpenDisplay(nullptr);
  if (Dpy == nullptr) {
    std::fprintf(stderr, "x11_hostile_peer: cannot open the display\n");
    return 1;
  }
  if ((Mode == "silent" || Mode == "targets-only" || Mode == "drip") && argc == 3)
    return Own(Mode, argv[2]);
  if (Mode == "late" && argc == 5)
    return Own(Mode, argv[2], argv[3], std::atoi(argv[4]));
  if (Mode == "drag" && argc == 5)
    return Drag(std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]), std::atoi(argv[4]));
  if (Mode == "ping" && argc == 4)
    return Ping(std::strtoul(argv[2], nullptr, 0), std::atof(argv[3]));
  std::fprintf(stderr, "usage: x11_hostile_peer silent|targets-only|drip SELECTION\n"
                       "       x11_hostile_peer late SELECTION TEXT MS\n"
                       "       x11_hostile_peer drag WINDOW X Y\n"
                       "       x11_hostile_peer ping WINDOW SECONDS\n");
  return 2;
}
