"""atspi_flood.py READY-FILE PID-FILE: a peer on the accessibility bus that sends the
program calls that crash a program whose AT-SPI bridge takes them unchecked (short of
arguments, at the application's root), from the moment the program connects to that bus,
three every millisecond for FLOOD_SECONDS; Qt's bridge registers its object in that time.
It creates READY-FILE once it listens for connections, then waits for PID-FILE to name
the program's process; it ends once it has flooded the program, saying how many calls it
sent, or fails if the program never connected."""
import os
import sys
import time

import atspi_client
from atspi_client import accessibility_bus, fail
from gi.repository import Gio, GLib

atspi_client.NAME = "atspi flood"
FLOOD_SECONDS = 3.0
DEADLINE = 30.0  # seconds for the program to connect
ROOT = "/org/a11y/atspi/accessible/root"

# Each would crash Qt's bridge: it reads arguments these calls do not have.
CALLS = [
    ("org.freedesktop.DBus.Properties", "Get", GLib.Variant("(s)", ("org.a11y.atspi.Application",))),
    ("org.a11y.atspi.Action", "DoAction", None),
    ("org.freedesktop.DBus.Properties", "Set", GLib.Variant("(ss)", ("org.a11y.atspi.Application", "Id"))),
]


def read_pid(path):
    try:
        with open(path, encoding="ascii") as file:
            return int(file.read().strip())
    except FileNotFoundError:
        return None


def main():
    if len(sys.argv) != 3:
        fail("usage: atspi_flood.py READY-FILE PID-FILE")
    ready, pid_file = sys.argv[1], sys.argv[2]
    bus = accessibility_bus()
    loop = GLib.MainLoop()
    state = {"target": None, "first": None, "sent": 0, "asked": set()}

    def send_all():
        for interface, member, body in CALLS:
            message = Gio.DBusMessage.new_method_call(state["target"], ROOT, interface, member)
            if body is not None:
                message.set_body(body)
            message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
            try:
                bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
            except GLib.Error as error:
                fail(f"could not send: {error.message}")
            state["sent"] += 1
        if time.monotonic() - state["first"] < FLOOD_SECONDS:
            return True
        loop.quit()
        return False

    def owner_pid_known(_bus, result, name):
        try:
            owner = bus.call_finish(result).unpack()[0]
        except GLib.Error:  # gone already
            return
        pid = read_pid(pid_file)
        while pid is None:  # the name is newer than the file: the program writes it at once
            time.sleep(0.001)
            pid = read_pid(pid_file)
        if owner == pid and state["target"] is None:
            state["target"], state["first"] = name, time.monotonic()
            send_all()
            GLib.timeout_add(1, send_all)

    def name_changed(_connection, _sender, _path, _interface, _signal, parameters):
        name, _old, new = parameters.unpack()
        if not name.startswith(":") or not new or name in state["asked"]:
            return
        state["asked"].add(name)
        bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)),
                 GLib.VariantType("(u)"), 0, 5000, None, owner_pid_known, name)

    bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                         "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, name_changed)
    # The subscription is in place once the bus has answered a call made after it.
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "GetId", None, None, 0, 5000, None)
    with open(ready + ".new", "w", encoding="ascii") as file:
        file.write("listening\n")
    os.rename(ready + ".new", ready)

    def give_up():
        if state["target"] is None:
            fail(f"the program did not connect to the accessibility bus within {DEADLINE:.0f} s")
        return False

    GLib.timeout_add(int(DEADLINE * 1000), give_up)
    loop.run()
    bus.flush_sync(None)
    print(f"{atspi_client.NAME}: {state['sent']} malformed calls sent to the program in the "
          f"{FLOOD_SECONDS:.0f} s from its first moment on the accessibility bus")


if __name__ == "__main__":
    main()
