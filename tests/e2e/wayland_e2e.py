"""Works md5text's window on a Wayland compositor (mutter) as a person and a screen
reader would: reads it through AT-SPI, types into it with real keys sent through the
compositor's remote-desktop interface, maximises and restores it with the desktop's
keys, and closes it with Alt+F4 (the caller checks the exit code).

Usage: /usr/bin/python3 wayland_e2e.py PID-OF-md5text ITS-WAYLAND_DEBUG-LOG
"""
import re
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

import atspi_client
from atspi_client import application, digest_by_screen_reader, fail, md5_of, text_of, wait_for

atspi_client.NAME = "wayland"

DEADLINE = atspi_client.DEADLINE
TYPED = "Hello, Wayland 42!"  # typed by keysym: ASCII only
WRITTEN = "  été, 42 times! "  # written through AT-SPI
CONTROLS = ["get md5", "Text", "MD5 digest"]

# X keysyms
SHIFT, SUPER, ALT = 0xFFE1, 0xFFEB, 0xFFE9
TAB, SPACE, UP, DOWN, F4 = 0xFF09, 0x20, 0xFF52, 0xFF54, 0xFFC1

REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"








class Keyboard:
    """A virtual keyboard of the compositor's, on the session bus."""

    def __init__(self, log):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        wait_for("the compositor's remote-desktop service", self._service_up)
        self.session = self._call("/org/gnome/Mutter/RemoteDesktop", REMOTE_DESKTOP,
                                  "CreateSession", None, GLib.VariantType("(o)")).unpack()[0]
        self._call(self.session, REMOTE_DESKTOP + ".Session", "Start")
        self.log = log
        self._wait_until_delivered()

    def _service_up(self):
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner",
                                   GLib.Variant("(s)", (REMOTE_DESKTOP,)),
                                   GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, -1, None)
        return reply.unpack()[0]

    def _call(self, path, interface, method, args=None, reply=None):
        return self.bus.call_sync(REMOTE_DESKTOP, path, interface, method, args, reply,
                                  Gio.DBusCallFlags.NONE, -1, None)

    def _key(self, keysym, down):
        self._call(self.session, REMOTE_DESKTOP + ".Session", "NotifyKeyboardKeysym",
                   GLib.Variant("(ub)", (keysym, down)))

    def press(self, *keysyms):
        """Presses the keys in order and releases them in reverse, as a chord."""
        for keysym in keysyms:
            self._key(keysym, True)
        for keysym in reversed(keysyms):
            self._key(keysym, False)

    def type(self, text):
        for character in text:
            self.press(ord(character))  # an ASCII character's keysym is its code

    def _wait_until_delivered(self):
        """The compositor adds the virtual keyboard when it starts, and drops what is sent
        before the device is in place: Shift is pressed, harmlessly, until the client
        sees it (a wl_keyboard.modifiers event with Shift down). The protocol log names an
        object interface@id before libwayland 1.23 (Debian 12), interface#id since."""
        shift_seen = re.compile(r"wl_keyboard[@#]\d+\.modifiers\(\d+, 1, ")
        with open(self.log, encoding="utf-8", errors="replace") as log:
            log.seek(0, 2)
            end = time.monotonic() + DEADLINE
            while time.monotonic() < end:
                self._key(SHIFT, True)
                pressed_until = time.monotonic() + 0.5
                while time.monotonic() < pressed_until:
                    if shift_seen.search(log.read()):
                        self._key(SHIFT, False)
                        return
                    time.sleep(0.02)
                self._key(SHIFT, False)
        fail("no key sent through the compositor reached the program")




def active_window(app):
    """The window once it is shown with its controls and has the keyboard focus."""
    if app.childCount != 1:
        return None
    window = app.getChildAtIndex(0)
    states = window.getState()
    ready = (states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_ACTIVE)
             and window.childCount == len(CONTROLS))
    return window if ready else None


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def size(window):
    return extents(window)[2:]




def focused(accessible):
    return accessible.getState().contains(pyatspi.STATE_FOCUSED)


def main():
    pid, log = int(sys.argv[1]), sys.argv[2]
    app = wait_for(f"process {pid} on the accessibility bus", lambda: application(pid))
    window = wait_for("its window to be shown and focused", lambda: active_window(app))
    if window.name != "Form1":
        fail(f"the window is named {window.name!r}, not 'Form1'")
    controls = [window.getChildAtIndex(index) for index in range(window.childCount)]
    names = [control.name for control in controls]
    if names != CONTROLS:
        fail(f"the controls are {names}, expected {CONTROLS}")
    button, edit1, edit2 = controls

    # Every control lies within the window.
    wx, wy, ww, wh = extents(window)
    for control in controls:
        x, y, w, h = extents(control)
        if w <= 0 or h <= 0 or x < wx or y < wy or x + w > wx + ww or y + h > wy + wh:
            fail(f"{control.name!r} at {(x, y, w, h)} is not inside the window at "
                 f"{(wx, wy, ww, wh)}")
    print(f"wayland: window 'Form1' {ww}x{wh}, its three controls inside it")

    # Keys, as a person types them: the button has the focus at start.
    keyboard = Keyboard(log)
    if not focused(button):
        fail("the button does not have the focus at start")
    keyboard.press(TAB)
    wait_for("Tab to move the focus into the input", lambda: focused(edit1))
    keyboard.type(TYPED)
    wait_for(f"the input to hold {TYPED!r}", lambda: text_of(edit1) == TYPED)
    keyboard.press(SHIFT, TAB)
    wait_for("Shift+Tab to move the focus back to the button", lambda: focused(button))
    keyboard.press(SPACE)
    digest = md5_of(TYPED)
    wait_for(f"Space on the button to show {digest}", lambda: text_of(edit2) == digest)
    print(f"wayland: typed {TYPED!r}, Shift+Tab, Space: {digest} (md5sum agrees)")

    # A screen reader's way: write the input, press the button, read the output.
    digest = digest_by_screen_reader(button, edit1, edit2, WRITTEN)
    print(f"wayland: wrote {WRITTEN!r} through AT-SPI, pressed 'get md5': {digest}")

    # The desktop's keys maximise and restore; restored, the window has its size back.
    normal = size(window)
    keyboard.press(SUPER, UP)
    maximised = wait_for("Super+Up to maximise the window",
                         lambda: (lambda s: s if s[0] > normal[0] and s[1] > normal[1]
                                  else None)(size(window)))
    keyboard.press(SUPER, DOWN)
    wait_for(f"Super+Down to restore the window to {normal}", lambda: size(window) == normal)
    print(f"wayland: Super+Up {normal[0]}x{normal[1]} -> {maximised[0]}x{maximised[1]}, "
          f"Super+Down back to {normal[0]}x{normal[1]}")

    keyboard.press(ALT, F4)


if __name__ == "__main__":
    main()
