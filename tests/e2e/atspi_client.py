"""What the AT-SPI end-to-end tests share: failing with a message, waiting for the
program while events are heard, finding the program on the accessibility bus, a
connection to that bus for raw calls, reading a text, and md5sum's digest to compare
with. Set NAME (the prefix of every message)."""
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, Gio, GLib

DEADLINE = 20.0  # seconds to wait for anything the program does
NAME = "e2e"


def fail(message):
    print(f"{NAME}: {message}", file=sys.stderr)
    sys.exit(1)


def pump():
    """Dispatches the events (AT-SPI's among them) that have arrived."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe):
    """Polls probe until it returns something true, or fails at the deadline; events
    that arrive meanwhile are dispatched."""
    end = time.monotonic() + DEADLINE
    while True:
        pump()
        try:
            value = probe()
        except GLib.Error:  # an object that went away or is not ready yet
            value = None
        if value:
            return value
        if time.monotonic() > end:
            fail(f"gave up waiting for {what}")
        time.sleep(0.02)


def application(pid):
    """The program with that process id on the accessibility bus, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.get_process_id() == pid:
            # Every read goes to the program itself: nothing stale from before the
            # window was shown.
            app.set_cache_mask(Atspi.Cache.NONE)
            return app
    return None


def accessibility_bus():
    """A connection of one's own to the session's accessibility bus, for raw calls."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), 0, 10000, None).unpack()[0]
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def md5_of(text):
    """md5sum's digest of the text's UTF-8 bytes, in upper case."""
    md5sum = subprocess.run(["md5sum"], input=text.encode("utf-8"), capture_output=True,
                            check=True).stdout.decode()
    return md5sum[:32].upper()


def digest_by_screen_reader(button, edit1, edit2, text):
    """A screen reader's way: writes text into the input, presses the button, and waits
    for the output to read md5sum's digest of it, which it returns."""
    if not edit1.queryEditableText().setTextContents(text):
        fail("the input refused its text")
    wait_for("the input to hold the text", lambda: text_of(edit1) == text)
    action = button.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if "Press" not in names:
        fail(f"the button offers {names}, not Press")
    action.doAction(names.index("Press"))
    digest = md5_of(text)
    wait_for(f"the output to read {digest}", lambda: text_of(edit2) == digest)
    return digest
