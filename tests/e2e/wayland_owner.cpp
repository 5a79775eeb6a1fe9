// A Wayland clipboard (or primary selection) owner that misbehaves as the tests ask: it
// takes the selection with a window of its own, closes the window (the focus goes back to
// the window it had been on) and then answers each request for the text as its mode says:
//   serve  writes the text whole and closes the pipe
//   silent never writes and keeps the pipe open
//   drip   writes one byte every INTERVAL ms, then closes the pipe; with --forever it
//          starts the text again and never closes
// With --drag it is a drag source instead: its window stays, 400 x 400, and a press of the
// pointer's button on it starts a drag of the text ("dragging"), whose requests are
// answered as the mode says; it prints "pointer at X Y" where the pointer enters the
// window, and "drop performed", "finished" (the drop is over) or "cancelled" as the drag
// goes; it ends once cancelled and done with every request.
// It prints "ready" once the compositor holds its selection, "send TYPE" for each request,
// "reader gone after N bytes" when the reader closes its end of a pipe not yet done with
// (a silent or dripping one), and ends when another client takes the selection
// ("cancelled").
// Usage: wayland_owner [--primary | --drag] [--forever] [--interval MS] [--types T1,T2,...]
//                      serve|silent|drip TEXT
#include "primary-selection-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TRequest {
  int Fd;
  std::size_t Sent = 0;
  TClock::time_point Next;
};

struct TOwner {
  std::string Mode, Text;
  std::vector<std::string> Types{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING",
                                 "TEXT"};
  bool Primary = false, Drag = false, Forever = false, Cancelled = false;
  std::chrono::milliseconds Interval{900};
  wl_display *Display = nullptr;
  wl_compositor *Compositor = nullptr;
  wl_shm *Shm = nullptr;
  xdg_wm_base *WmBase = nullptr;
  wl_seat *Seat = nullptr;
  wl_keyboard *Keyboard = nullptr;
  wl_pointer *Pointer = nullptr;
  wl_surface *Surface = nullptr;
  wl_data_device *DragDevice = nullptr;
  bool Dragging = false;
  wl_data_device_manager *DataManager = nullptr;
  zwp_primary_selection_device_manager_v1 *PrimaryManager = nullptr;
  uint32_t EnterSerial = 0;
  bool Entered = false, Configured = false;
  std::vector<TRequest> Requests;
};

[[noreturn]] void Die(const char *What) {
  std::fprintf(stderr, "wayland_owner: %s\n", What);
  std::exit(2);
}

void Say(const std::string &Line) {
  std::printf("%s\n", Line.c_str());
  std::fflush(stdout);
}

void Global(void *Data, wl_registry *Registry, uint32_t Name, const char *Interface,
            uint32_t Version) {
  auto *Owner = static_cast<TOwner *>(Data);
  auto Bind = [&](const wl_interface *Wanted, uint32_t Max) {
    return wl_registry_bind(Registry, Name, Wanted, Version < Max ? Version : Max);
  };
  const std::string Is = Interface;
  if (Is == wl_compositor_interface.name)
    Owner->Compositor = static_cast<wl_compositor *>(Bind(&wl_compositor_interface, 4));
  else if (Is == wl_shm_interface.name)
    Owner->Shm = static_cast<wl_shm *>(Bind(&wl_shm_interface, 1));
  else if (Is == xdg_wm_base_interface.name)
    Owner->WmBase = static_cast<xdg_wm_base *>(Bind(&xdg_wm_base_interface, 1));
  else if (Is == wl_seat_interface.name && Owner->Seat == nullptr)
    Owner->Seat = static_cast<wl_seat *>(Bind(&wl_seat_interface, 5));
  else if (Is == wl_data_device_manager_interface.name)
    Owner->DataManager =
        static_cast<wl_data_device_manager *>(Bind(&wl_data_device_manager_interface, 3));
  else if (Is == zwp_primary_selection_device_manager_v1_interface.name)
    Owner->PrimaryManager = static_cast<zwp_primary_selection_device_manager_v1 *>(
        Bind(&zwp_primary_selection_device_manager_v1_interface, 1));
}
void GlobalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener RegistryListener{Global, GlobalRemove};

void Ping(void *, xdg_wm_base *WmBase, uint32_t Serial) {
  xdg_wm_base_pong(WmBase, Serial);
}
const xdg_wm_base_listener WmBaseListener{Ping};

void SurfaceConfigure(void *Data, xdg_surface *Surface, uint32_t Serial) {
  xdg_surface_ack_configure(Surface, Serial);
  static_cast<TOwner *>(Data)->Configured = true;
}
const xdg_surface_listener SurfaceListener{SurfaceConfigure};
void ToplevelConfigure(void *, xdg_toplevel *, int32_t, int32_t, wl_array *) {}
void ToplevelClose(void *, xdg_toplevel *) {}
// Bound at version 1: the later events never come.
const xdg_toplevel_listener ToplevelListener{ToplevelConfigure, ToplevelClose, nullptr, nullptr};

void KeyMap(void *, wl_keyboard *, uint32_t, int32_t Fd, uint32_t) {
  close(Fd);
}
void KeyEnter(void *Data, wl_keyboard *, uint32_t Serial, wl_surface *, wl_array *) {
  auto *Owner = static_cast<TOwner *>(Data);
  Owner->EnterSerial = Serial;
  Owner->Entered = true;
}
void KeyLeave(void *, wl_keyboard *, uint32_t, wl_surface *) {}
void Key(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t) {}
void Modifiers(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void RepeatInfo(void *, wl_keyboard *, int32_t, int32_t) {}
const wl_keyboard_listener KeyboardListener{KeyMap, KeyEnter, KeyLeave, Key, Modifiers, RepeatInfo};

void Send(TOwner *Owner, const char *Type, int32_t Fd);
void StartDrag(TOwner *Owner, uint32_t Serial);

void PointerEnter(void *Data, wl_pointer *, uint32_t, wl_surface *, wl_fixed_t X, wl_fixed_t Y) {
  if (static_cast<TOwner *>(Data)->Drag)
    Say("pointer at " + std::to_string(wl_fixed_to_int(X)) + " " +
        std::to_string(wl_fixed_to_int(Y)));
}
void PointerLeave(void *, wl_pointer *, uint32_t, wl_surface *) {}
void PointerMotion(void *, wl_pointer *, uint32_t, wl_fixed_t, wl_fixed_t) {}
void PointerButton(void *Data, wl_pointer *, uint32_t Serial, uint32_t, uint32_t, uint32_t State) {
  auto *Owner = static_cast<TOwner *>(Data);
  if (Owner->Drag && State == WL_POINTER_BUTTON_STATE_PRESSED && !Owner->Dragging)
    StartDrag(Owner, Serial);
}
void PointerAxis(void *, wl_pointer *, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void *, wl_pointer *) {}
void PointerAxisSource(void *, wl_pointer *, uint32_t) {}
void PointerAxisStop(void *, wl_pointer *, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void *, wl_pointer *, uint32_t, int32_t) {}
// Bound at version 5 at most: the later events never come (and a later libwayland's
// listener has more of them, left empty here).
const wl_pointer_listener PointerListener = [] {
  wl_pointer_listener Listener{};
  Listener.enter = PointerEnter;
  Listener.leave = PointerLeave;
  Listener.motion = PointerMotion;
  Listener.button = PointerButton;
  Listener.axis = PointerAxis;
  Listener.frame = PointerFrame;
  Listener.axis_source = PointerAxisSource;
  Listener.axis_stop = PointerAxisStop;
  Listener.axis_discrete = PointerAxisDiscrete;
  return Listener;
}();

void Capabilities(void *Data, wl_seat *Seat, uint32_t Caps) {
  auto *Owner = static_cast<TOwner *>(Data);
  if ((Caps & WL_SEAT_CAPABILITY_POINTER) != 0 && Owner->Pointer == nullptr) {
    Owner->Pointer = wl_seat_get_pointer(Seat);
    wl_pointer_add_listener(Owner->Pointer, &PointerListener, Owner);
  }
  if ((Caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && Owner->Keyboard == nullptr) {
    Owner->Keyboard = wl_seat_get_keyboard(Seat);
    wl_keyboard_add_listener(Owner->Keyboard, &KeyboardListener, Owner);
  }
}
void SeatName(void *, wl_seat *, const char *) {}
const wl_seat_listener SeatListener{Capabilities, SeatName};

void Send(TOwner *Owner, const char *Type, int32_t Fd) {
  Say(std::string("send ") + Type);
  if (Owner->Mode == "serve") {
    std::size_t Done = 0;
    while (Done < Owner->Text.size()) {
      const ssize_t Wrote = write(Fd, Owner->Text.data() + Done, Owner->Text.size() - Done);
      if (Wrote <= 0)
        break;
      Done += static_cast<std::size_t>(Wrote);
    }
    close(Fd);
    return;
  }
  Owner->Requests.push_back({Fd, 0, TClock::now()});
}

void Cancelled(TOwner *Owner) {
  Owner->Cancelled = true;
  Say("cancelled");
}

void DataSend(void *Data, wl_data_source *, const char *Type, int32_t Fd) {
  Send(static_cast<TOwner *>(Data), Type, Fd);
}
void DataCancelled(void *Data, wl_data_source *) {
  Cancelled(static_cast<TOwner *>(Data));
}
void DataTarget(void *, wl_data_source *, const char *) {}
void DataDropPerformed(void *, wl_data_source *) {
  Say("drop performed");
}
void DataFinished(void *, wl_data_source *) {
  Say("finished");
}
void DataAction(void *, wl_data_source *, uint32_t) {}
const wl_data_source_listener DataSourceListener{DataTarget,        DataSend,     DataCancelled,
                                                 DataDropPerformed, DataFinished, DataAction};

void PrimarySend(void *Data, zwp_primary_selection_source_v1 *, const char *Type, int32_t Fd) {
  Send(static_cast<TOwner *>(Data), Type, Fd);
}
void PrimaryCancelled(void *Data, zwp_primary_selection_source_v1 *) {
  Cancelled(static_cast<TOwner *>(Data));
}
const zwp_primary_selection_source_v1_listener PrimarySourceListener{PrimarySend, PrimaryCancelled};

void StartDrag(TOwner *Owner, uint32_t Serial) {
  wl_data_source *Source = wl_data_device_manager_create_data_source(Owner->DataManager);
  wl_data_source_add_listener(Source, &DataSourceListener, Owner);
  for (const std::string &Type : Owner->Types)
    wl_data_source_offer(Source, Type.c_str());
  if (wl_data_source_get_version(Source) >= WL_DATA_SOURCE_SET_ACTIONS_SINCE_VERSION)
    wl_data_source_set_actions(Source, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
  wl_data_device_start_drag(Owner->DragDevice, Source, Owner->Surface, nullptr, Serial);
  Owner->Dragging = true;
  Say("dragging");
}

wl_buffer *SmallBuffer(wl_shm *Shm, int Width, int Height) {
  const int Stride = Width * 4, Size = Stride * Height;
  const int Fd = memfd_create("wayland_owner", MFD_CLOEXEC);
  if (Fd < 0 || ftruncate(Fd, Size) != 0)
    Die("no shared memory");
  void *Pixels = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
  std::memset(Pixels, 0x80, Size);
  munmap(Pixels, Size);
  wl_shm_pool *Pool = wl_shm_create_pool(Shm, Fd, Size);
  wl_buffer *Buffer =
      wl_shm_pool_create_buffer(Pool, 0, Width, Height, Stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(Pool);
  close(Fd);
  return Buffer;
}

// One byte to each waiting reader whose time has come; the milliseconds until the next.
int Drip(TOwner *Owner) {
  const auto Now = TClock::now();
  int Wait = -1;
  for (auto It = Owner->Requests.begin(); It != Owner->Requests.end();) {
    if (Owner->Mode == "drip" && Now >= It->Next) {
      const char Byte = Owner->Text[It->Sent % Owner->Text.size()];
      if (write(It->Fd, &Byte, 1) != 1) {
        Say("reader gone after " + std::to_string(It->Sent) + " bytes");
        close(It->Fd);
        It = Owner->Requests.erase(It);
        continue;
      }
      ++It->Sent;
      It->Next = Now + Owner->Interval;
      if (It->Sent == Owner->Text.size() && !Owner->Forever) {
        close(It->Fd);
        It = Owner->Requests.erase(It);
        continue;
      }
    }
    if (Owner->Mode == "drip") {
      const auto Left = std::chrono::ceil<std::chrono::milliseconds>(It->Next - Now).count();
      Wait = Wait < 0 ? static_cast<int>(Left) : std::min(Wait, static_cast<int>(Left));
    }
    ++It;
  }
  return Wait < 0 ? -1 : std::max(Wait, 0);
}

} // namespace

int main(int argc, char **argv) {
  std::signal(SIGPIPE, SIG_IGN);
  TOwner Owner;
  int Arg = 1;
  for (; Arg < argc && std::strncmp(argv[Arg], "--", 2) == 0; ++Arg) {
    const std::string Option = argv[Arg];
    if (Option == "--primary")
      Owner.Primary = true;
    else if (Option == "--drag")
      Owner.Drag = true;
    else if (Option == "--forever")
      Owner.Forever = true;
    else if (Option == "--interval" && Arg + 1 < argc)
      Owner.Interval = std::chrono::milliseconds(std::atoi(argv[++Arg]));
    else if (Option == "--types" && Arg + 1 < argc) {
      Owner.Types.clear();
      std::string List = argv[++Arg];
      for (std::size_t At = 0; At <= List.size();) {
        const std::size_t Comma = std::min(List.find(',', At), List.size());
        Owner.Types.push_back(List.substr(At, Comma - At));
        At = Comma + 1;
      }
    } else
      Die("unknown option");
  }
  if (argc - Arg != 2)
    Die("usage: wayland_owner [--primary | --drag] [--forever] [--interval MS] [--types T,...] "
        "serve|silent|drip TEXT");
  Owner.Mode = argv[Arg];
  Owner.Text = argv[Arg + 1];
  if (Owner.Mode != "serve" && Owner.Mode != "silent" && Owner.Mode != "drip")
    Die("the mode is serve, silent or drip");
  if (Owner.Mode == "drip" && Owner.Text.empty())
    Die("a drip needs a text");

  Owner.Display = wl_display_connect(nullptr);
  if (Owner.Display == nullptr)
    Die("no Wayland display");
  wl_registry *Registry = wl_display_get_registry(Owner.Display);
  wl_registry_add_listener(Registry, &RegistryListener, &Owner);
  wl_display_roundtrip(Owner.Display);
  if (Owner.Compositor == nullptr || Owner.Shm == nullptr || Owner.WmBase == nullptr ||
      Owner.Seat == nullptr || Owner.DataManager == nullptr)
    Die("the compositor lacks a global this needs");
  if (Owner.Primary && Owner.PrimaryManager == nullptr)
    Die("the compositor has no primary selection");
  xdg_wm_base_add_listener(Owner.WmBase, &WmBaseListener, &Owner);
  wl_seat_add_listener(Owner.Seat, &SeatListener, &Owner);

  // A window, until it has the keyboard: the compositor lets only the focused client set
  // a selection, with the serial of its keyboard's entering.
  wl_surface *Surface = wl_compositor_create_surface(Owner.Compositor);
  Owner.Surface = Surface;
  xdg_surface *ShellSurface = xdg_wm_base_get_xdg_surface(Owner.WmBase, Surface);
  xdg_surface_add_listener(ShellSurface, &SurfaceListener, &Owner);
  xdg_toplevel *Toplevel = xdg_surface_get_toplevel(ShellSurface);
  xdg_toplevel_add_listener(Toplevel, &ToplevelListener, &Owner);
  xdg_toplevel_set_title(Toplevel, "wayland_owner");
  wl_surface_commit(Surface);
  while (!Owner.Configured && wl_display_dispatch(Owner.Display) >= 0) {
  }
  wl_buffer *Buffer =
      Owner.Drag ? SmallBuffer(Owner.Shm, 400, 400) : SmallBuffer(Owner.Shm, 32, 32);
  wl_surface_attach(Surface, Buffer, 0, 0);
  wl_surface_commit(Surface);
  while (!Owner.Entered && wl_display_dispatch(Owner.Display) >= 0) {
  }
  if (!Owner.Entered)
    Die("the window never had the keyboard");

  if (Owner.Drag) {
    // The window stays, for the pointer's press that starts the drag.
    Owner.DragDevice = wl_data_device_manager_get_data_device(Owner.DataManager, Owner.Seat);
    wl_display_roundtrip(Owner.Display);
    Say("ready");
  } else if (Owner.Primary) {
    auto *Device =
        zwp_primary_selection_device_manager_v1_get_device(Owner.PrimaryManager, Owner.Seat);
    auto *Source = zwp_primary_selection_device_manager_v1_create_source(Owner.PrimaryManager);
    zwp_primary_selection_source_v1_add_listener(Source, &PrimarySourceListener, &Owner);
    for (const std::string &Type : Owner.Types)
      zwp_primary_selection_source_v1_offer(Source, Type.c_str());
    zwp_primary_selection_device_v1_set_selection(Device, Source, Owner.EnterSerial);
  } else {
    wl_data_device *Device = wl_data_device_manager_get_data_device(Owner.DataManager, Owner.Seat);
    wl_data_source *Source = wl_data_device_manager_create_data_source(Owner.DataManager);
    wl_data_source_add_listener(Source, &DataSourceListener, &Owner);
    for (const std::string &Type : Owner.Types)
      wl_data_source_offer(Source, Type.c_str());
    wl_data_device_set_selection(Device, Source, Owner.EnterSerial);
  }
  if (!Owner.Drag) {
    // The window goes; the selection stays with its source.
    xdg_toplevel_destroy(Toplevel);
    xdg_surface_destroy(ShellSurface);
    wl_surface_destroy(Surface);
    wl_buffer_destroy(Buffer);
    wl_display_roundtrip(Owner.Display);
    Say("ready");
  }

  // A drag source hears "cancelled" once the drag is over (mutter sends it after the drop's
  // end too), and goes on writing the texts it was asked for.
  while (!Owner.Cancelled || (Owner.Drag && !Owner.Requests.empty())) {
    const int Wait = Drip(&Owner);
    while (wl_display_prepare_read(Owner.Display) != 0)
      wl_display_dispatch_pending(Owner.Display);
    wl_display_flush(Owner.Display);
    // The display, and each silent request's pipe: a pipe whose reader has closed its
    // end shows an error on the writer's.
    std::vector<pollfd> Fds{{wl_display_get_fd(Owner.Display), POLLIN, 0}};
    for (const TRequest &Request : Owner.Requests)
      Fds.push_back({Request.Fd, 0, 0});
    poll(Fds.data(), Fds.size(), Wait);
    if ((Fds[0].revents & POLLIN) != 0) {
      if (wl_display_read_events(Owner.Display) != 0)
        Die("the compositor closed the connection");
    } else {
      wl_display_cancel_read(Owner.Display);
    }
    for (std::size_t At = Fds.size() - 1; At >= 1; --At)
      if ((Fds[At].revents & (POLLERR | POLLHUP)) != 0) {
        TRequest &Request = Owner.Requests[At - 1];
        Say("reader gone after " + std::to_string(Request.Sent) + " bytes");
        close(Request.Fd);
        Owner.Requests.erase(Owner.Requests.begin() + static_cast<std::ptrdiff_t>(At - 1));
      }
    wl_display_dispatch_pending(Owner.Display);
  }
  for (const TRequest &Request : Owner.Requests)
    close(Request.Fd);
  wl_display_disconnect(Owner.Display);
  return 0;
}
