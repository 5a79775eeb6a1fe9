"""Pastes into md5text's input on Wayland (mutter) from owners that misbehave and from
wl-copy, with real keys and the middle button sent through the compositor, and measures
from a second client, over AT-SPI, how long the window takes to answer throughout and how
long a key typed right after Ctrl+V takes to show.

- An owner that never writes: the key shows at once, the field holds it alone, and the
  read is given up at the stall limit: the program closes its end of the transfer (mutter
  passes the bytes on through pipes of its own, so the owner does not see it).
- An owner that writes one byte every 0.9 s and then ends: the key shows at once, the
  text goes in after it when it is whole, as an undo step of its own.
- One that drips for ever: given up at the total limit, the field holding the key alone.
- The context menu under an owner that never writes opens at once, its Paste enabled
  (whether there is an owner is known without a transfer).
- Drops from a drag source (wayland_owner --drag, its drag started by a press on its
  window and carried onto the input by the pointer): one that sends its text at once and
  one that drips it after Qt has finished the drop (mutter relays the bytes through pipes
  of its own) both land, first line only, at the drop's place; one that never sends
  leaves the window answering and the input as it was, its read given up at the stall
  limit.
- wl-copy: plain and UTF-8 texts come with the key after them; a Latin-1 STRING is
  decoded; the primary selection comes with the middle button; a 64 MiB text comes
  whole (md5sum agrees with the window's digest of it).
Figures are printed; what is asserted is far from them, and only what a window that
waits for the owner could not do.

Usage: /usr/bin/python3 wayland_paste_e2e.py PID ITS-WAYLAND_DEBUG-LOG wayland_owner WORKDIR
       /usr/bin/python3 wayland_paste_e2e.py --probe BUS-NAME OBJECT-PATH
"""
import os
import re
import subprocess
import sys
import threading
import time

STALL_LIMIT, TOTAL_LIMIT = 3.0, 20.0  # selectionreader.h's
# What the asserts allow: a window that waits for the owner is frozen for as long as the
# owner stalls (2 s and more); one that does not answers in milliseconds.
ANSWER_BOUND, KEY_BOUND = 1.0, 1.5


def probe(bus_name, path):
    """The second client: an AT-SPI round trip to the window every 10 ms, each printed as
    "START DURATION" (monotonic seconds), until standard input closes."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1,
                                None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    stop = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), stop.set()), daemon=True).start()
    while not stop.is_set():
        start = time.monotonic()
        bus.call_sync(bus_name, path, "org.a11y.atspi.Accessible", "GetState", None,
                      GLib.VariantType("(au)"), Gio.DBusCallFlags.NONE, 30000, None)
        print(f"{start:.6f} {time.monotonic() - start:.6f}", flush=True)
        time.sleep(0.01)


if len(sys.argv) == 4 and sys.argv[1] == "--probe":
    probe(sys.argv[2], sys.argv[3])
    sys.exit(0)

import pyatspi  # noqa: E402 (the prober above needs none of it)
from gi.repository import GLib  # noqa: E402

import atspi_client  # noqa: E402
from atspi_client import application, fail, md5_of, text_of, wait_for  # noqa: E402
from wayland_e2e import ALT, F4, SUPER, TAB, UP, Keyboard, active_window  # noqa: E402

atspi_client.NAME = "wayland-paste"
CTRL, Z, V, X = 0xFFE3, ord("z"), ord("v"), ord("x")
BTN_LEFT, BTN_RIGHT, BTN_MIDDLE = 272, 273, 274
# A drop that waits for its source stops the window for Qt's 1 s poll at least.
DROP_ANSWER_BOUND = 0.5
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"


class Prober:
    """The window's answers to the second client, as they come."""

    def __init__(self, accessible):
        self.calls = []
        self.process = subprocess.Popen(
            [sys.executable, __file__, "--probe", accessible.app.bus_name, accessible.path],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        wait_for("the second client's first answer", lambda: self.calls)

    def _read(self):
        for line in self.process.stdout:
            start, duration = map(float, line.split())
            self.calls.append((start, duration))

    def slowest(self, since, until):
        """The longest answer among the calls made in [since, until], and the longest
        wait until, counting a call still unanswered at the end."""
        calls = [(s, d) for s, d in self.calls if since <= s <= until]
        if not calls:
            return until - since
        last_start, last_duration = calls[-1]
        pending = until - (last_start + last_duration)
        return max(max(d for _, d in calls), pending)

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


class Owner:
    """A wayland_owner process, its lines as they come."""

    def __init__(self, path, *args):
        self.lines = []
        self.process = subprocess.Popen([path, *args], stdout=subprocess.PIPE)
        threading.Thread(target=self._read, daemon=True).start()
        wait_for("the owner to hold the selection", lambda: "ready" in self.said())

    def _read(self):
        for line in self.process.stdout:
            self.lines.append((time.monotonic(), line.decode(errors="replace").strip()))

    def said(self):
        return [line for _, line in self.lines]

    def when(self, pattern):
        for at, line in self.lines:
            if re.fullmatch(pattern, line):
                return at, line
        return None

    def end(self):
        self.process.kill()
        self.process.wait()


def wait_for_or_none(probe, seconds=5):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = probe()
        if value:
            return value
        time.sleep(0.02)
    return None


def wl_copy(*args, data):
    """wl-copy in the foreground, serving data until the next owner takes over."""
    process = subprocess.Popen(["wl-copy", "--foreground", *args], stdin=subprocess.PIPE)
    process.stdin.write(data)
    process.stdin.close()
    return process


class Session:
    def __init__(self, pid, log, owner):
        self.pid = pid
        app = wait_for(f"process {pid} on the accessibility bus", lambda: application(pid))
        self.window = wait_for("its window to be shown and focused",
                               lambda: active_window(app))
        self.button, self.edit, self.output = [self.window.getChildAtIndex(i)
                                               for i in range(3)]
        self.keyboard = Keyboard(log)
        self.log = log
        self.owner_path = owner
        self.keyboard.press(TAB)
        wait_for("Tab to move the focus into the input", self.edit_focused)
        self.prober = Prober(self.edit)
        self.figures = []

    def edit_focused(self):
        return (self.window.getState().contains(pyatspi.STATE_ACTIVE)
                and self.edit.getState().contains(pyatspi.STATE_FOCUSED))

    def clear(self):
        if not self.edit.queryEditableText().setTextContents(""):
            fail("the input refused to be emptied")
        wait_for("the input to be empty", lambda: text_of(self.edit) == "")

    def offers(self, primary=False):
        """How many selections the compositor has offered the program so far (its
        protocol log names an object interface@id before libwayland 1.23, interface#id
        since)."""
        device = "zwp_primary_selection_device_v1" if primary else "wl_data_device"
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return len(re.findall(device + r"[@#]\d+\.selection\(", log.read()))

    def taken_over(self, before, primary=False):
        """Waits until a new owner's selection has been offered to the program and its
        window has the keyboard back (the owner's own window took it, to set it)."""
        wait_for("the new selection to be offered to the program",
                 lambda: self.offers(primary) > before)
        wait_for("the window to have the keyboard again", self.edit_focused)

    def owner(self, *args):
        before = self.offers("--primary" in args)
        owner = Owner(self.owner_path, *args)
        self.taken_over(before, "--primary" in args)
        return owner

    def pipes(self):
        """The pipes the program has open: a transfer's is among them while it lasts."""
        found = set()
        for fd in os.listdir(f"/proc/{self.pid}/fd"):
            try:
                target = os.readlink(f"/proc/{self.pid}/fd/{fd}")
            except OSError:
                continue
            if target.startswith("pipe:"):
                found.add(target)
        return found

    def given_up(self, before, sent, limit, kept="x"):
        """Waits for the transfer's pipe, opened since before, to be closed, the input
        holding kept; the seconds from sent until then, checked against the limit."""
        transfer = wait_for("the transfer's pipe", lambda: self.pipes() - before)
        end = sent + limit + 5
        while transfer & self.pipes():
            if text_of(self.edit) != kept:
                fail(f"the input changed to {text_of(self.edit)!r} while the owner stalled")
            if time.monotonic() > end:
                fail(f"the read was not given up within {limit + 5:.0f} s")
            time.sleep(0.02)
        after = time.monotonic() - sent
        if not limit - 0.5 < after < limit + 2:
            fail(f"the read was given up after {after:.2f} s, not at its {limit:.0f} s limit")
        return after

    def paste_then_key(self):
        """Ctrl+V and x right after it; the seconds until x shows, and when it was sent."""
        self.keyboard.press(CTRL, V)
        sent = time.monotonic()
        self.keyboard.press(X)
        wait_for("the key typed after Ctrl+V to show", lambda: "x" in text_of(self.edit))
        return time.monotonic() - sent, sent

    def report(self, case, key, since, until):
        answer = self.prober.slowest(since, until)
        self.figures.append((case, key, answer))
        key_text = f"key after {key * 1000:.0f} ms, " if key is not None else ""
        print(f"wayland-paste: {case}: {key_text}the window answered within "
              f"{answer * 1000:.0f} ms throughout ({until - since:.1f} s)")
        if answer > ANSWER_BOUND:
            fail(f"{case}: the window took {answer * 1000:.0f} ms to answer")
        if key is not None and key > KEY_BOUND:
            fail(f"{case}: the key typed after Ctrl+V took {key * 1000:.0f} ms to show")

    def stays(self, text, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if text_of(self.edit) != text:
                fail(f"the input changed to {text_of(self.edit)!r} from {text!r}")
            time.sleep(0.05)

    # The hostile owners.

    def silent(self):
        self.clear()
        owner = self.owner("silent", "never sent")
        before = self.pipes()
        key, sent = self.paste_then_key()
        after = self.given_up(before, sent, STALL_LIMIT)
        self.stays("x", 0.5)
        self.report("an owner that never writes", key, sent, time.monotonic())
        print(f"wayland-paste: ... asked for {owner.said()[-1].split()[1]}, given up after "
              f"{after:.2f} s (stall limit {STALL_LIMIT:.0f} s); the input holds 'x'")
        owner.end()

    def drip_then_end(self):
        self.clear()
        owner = self.owner("drip", "abc")  # a byte at once, then every 0.9 s: 1.8 s
        key, sent = self.paste_then_key()
        wait_for("the dripped text to go in", lambda: text_of(self.edit) == "xabc")
        self.report("an owner that writes a byte every 0.9 s and ends", key, sent,
                    time.monotonic())
        print("wayland-paste: ... the text went in after the key when it was whole: 'xabc'")
        self.keyboard.press(CTRL, Z)
        wait_for("Ctrl+Z to take the late paste back alone",
                 lambda: text_of(self.edit) == "x")
        owner.end()

    def drip_forever(self):
        self.clear()
        owner = self.owner("--forever", "drip", "dripping ")
        before = self.pipes()
        key, sent = self.paste_then_key()
        after = self.given_up(before, sent, TOTAL_LIMIT)
        self.stays("x", 0.5)
        self.report("an owner that drips a byte every 0.9 s for ever", key, sent,
                    time.monotonic())
        print(f"wayland-paste: ... given up after {after:.2f} s (total limit "
              f"{TOTAL_LIMIT:.0f} s); the input holds 'x'")
        owner.end()

    # Real peers.

    def copied(self, case, data, text, *args):
        self.clear()
        before = self.offers()
        process = wl_copy(*args, data=data)
        self.taken_over(before)
        key, sent = self.paste_then_key()
        wait_for(f"the input to hold {text!r} and the key after it",
                 lambda: text_of(self.edit) == text + "x")
        self.report(case, key, sent, time.monotonic())
        return process

    def latin1(self):
        self.clear()
        owner = self.owner("--types", "STRING", "serve", "caf\xe9 na\xefve".encode("latin-1"))
        self.keyboard.press(CTRL, V)
        wait_for("the Latin-1 text to be decoded", lambda: text_of(self.edit) == "café naïve")
        print("wayland-paste: a STRING owner's Latin-1 'caf\\xe9 na\\xefve' reads 'café naïve'")
        owner.end()

    def primary(self):
        """wl-copy --primary, pasted with the middle button on the input."""
        self.clear()
        text = "primary selection 7"
        before = self.offers(primary=True)
        process = wl_copy("--primary", data=text.encode())
        self.taken_over(before, primary=True)
        self.pointer_to_input()
        self.button_click(BTN_MIDDLE)
        wait_for(f"the middle button to paste {text!r}", lambda: text_of(self.edit) == text)
        print(f"wayland-paste: wl-copy --primary {text!r}, the middle button pasted it")
        return process

    def pointer_to_input(self):
        # The pointer goes to the screen's corner, then by steps across the screen until
        # the window's surface says where on it the pointer is (entered, or moved over
        # it); from there,
        # by the rest of the way to the input (AT-SPI's place in the window is the
        # surface's, with Qt's decoration off).
        box = self.edit.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        seen = len(self.pointer_places())
        self.pointer(-10000, -10000)
        at = None
        for _ in range(100):
            at = wait_for_or_none(lambda: self.pointer_places()[seen:], 0.1)
            if at:
                break
            self.pointer(8, 8)
        if not at:
            fail(f"the pointer never entered the window: {self.pointer_lines()}")
        at = self.pointer_places()[-1]
        self.pointer(x - at[0], y - at[1])
        if not wait_for_or_none(lambda: self.pointer_places()[-1:] == [(x, y)]):
            fail(f"the pointer is not over the input at {(x, y)}: {self.pointer_lines()}")

    # Where the pointer is on the surface: its entering's place, then each motion's.
    MOTION = re.compile(r"wl_pointer[@#]\d+\.(?:enter\(\d+, wl_surface[@#]\d+, |motion\(\d+, )"
                        r"([0-9.]+), ([0-9.]+)\)")

    def pointer_places(self):
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return [(round(float(x)), round(float(y))) for x, y in self.MOTION.findall(log.read())]

    def pointer_lines(self):
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return [line.strip() for line in log if "wl_pointer" in line][-4:]

    def menu_under_silent_owner(self):
        """The context menu's Paste is enabled from whether the clipboard has an owner, with
        no transfer: under an owner that never writes, the menu opens at once (its popup
        asked of the compositor), and its Paste (P, its mnemonic) asks the owner."""
        self.clear()
        owner = self.owner("silent", "never sent")
        self.pointer_to_input()
        popups = lambda: self.requests(r"xdg_surface[@#]\d+\.get_popup\(")
        before, asked, pipes = popups(), len(owner.said()), self.pipes()
        sent = time.monotonic()
        self.button_click(BTN_RIGHT)
        wait_for("the context menu to open", lambda: popups() > before)
        opened = time.monotonic() - sent
        self.keyboard.press(ord("p"))
        wait_for("the menu's Paste to ask the owner for its text",
                 lambda: any(line.startswith("send") for line in owner.said()[asked:]))
        self.report("the context menu under an owner that never writes", None, sent,
                    time.monotonic())
        print(f"wayland-paste: ... the menu opened after {opened * 1000:.0f} ms; its Paste "
              "was enabled and asked the owner")
        if opened > KEY_BOUND:
            fail(f"the context menu took {opened * 1000:.0f} ms to open")
        owner.end()
        # The owner gone, the paste it was asked for ends with no text.
        wait_for("the menu's paste to end", lambda: not (self.pipes() - pipes))
        self.stays("", 0.2)

    # Where a drag is on the window's surface: its entering's place, then each motion's.
    DRAG_MOTION = re.compile(r"wl_data_device[@#]\d+\.(?:enter\(\d+, wl_surface[@#]\d+, "
                             r"|motion\(\d+, )([0-9.]+), ([0-9.]+)")

    def drag_places(self):
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return [(round(float(x)), round(float(y)))
                    for x, y in self.DRAG_MOTION.findall(log.read())]

    def drop(self, mode, *args):
        """A drag from a wayland_owner in mode, dropped on the middle of the input: the
        owner's window is found by walking the pointer from the screen's corner, the press
        there starts its drag, and the pointer carries it in steps to the input (this window
        is maximised at the screen's origin, so a place on the screen is one on its surface),
        where the release drops it. The owner, and when the drop was made."""
        text = "dropped here\nsecond line"
        owner = Owner(self.owner_path, "--drag", *args, mode, text)
        self.pointer(-10000, -10000)
        at = 0
        for _ in range(120):
            if wait_for_or_none(lambda: owner.when(r"pointer at .*"), 0.05):
                break
            self.pointer(8, 8)
            at += 8
        if not owner.when(r"pointer at .*"):
            fail("the pointer never entered the drag source's window")
        self.keyboard._call(self.keyboard.session, SESSION, "NotifyPointerButton",
                            GLib.Variant("(ib)", (BTN_LEFT, True)))
        wait_for("the drag to start", lambda: owner.when("dragging"))
        box = self.edit.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        x, y = box.x + 3, box.y + box.height // 2  # before the first character
        seen = len(self.drag_places())
        steps = 20
        for step in range(1, steps + 1):
            self.pointer((x - at) / steps, (y - at) / steps)
            time.sleep(0.01)
        if not wait_for_or_none(lambda: self.drag_places()[seen:][-1:] == [(x, y)]):
            fail(f"the drag is not over the input at {(x, y)}: {self.drag_places()[-3:]}")
        before = self.pipes()
        self.keyboard._call(self.keyboard.session, SESSION, "NotifyPointerButton",
                            GLib.Variant("(ib)", (BTN_LEFT, False)))
        dropped = time.monotonic()
        wait_for("the source to be asked for its text",
                 lambda: any(line.startswith("send") for line in owner.said()))
        return owner, dropped, before

    def drops(self):
        for mode, args, case in (
                ("serve", (), "a drag source that sends its text at once"),
                ("drip", ("--interval", "100"),
                 "a drag source that sends its text a byte every 0.1 s after the drop")):
            self.clear()
            self.edit.queryEditableText().setTextContents("<>")
            wait_for("the input to hold '<>'", lambda: text_of(self.edit) == "<>")
            owner, dropped, _ = self.drop(mode, *args)
            wait_for_or_none(lambda: text_of(self.edit) != "<>", 10)
            if text_of(self.edit) != "dropped here<>":
                fail(f"{case}: the input holds {text_of(self.edit)!r}; the source said "
                     f"{owner.said()}")
            landed = time.monotonic() - dropped
            finished = owner.when("finished")
            self.report(case, None, dropped, time.monotonic())
            print(f"wayland-paste: ... its first line landed after {landed * 1000:.0f} ms: "
                  f"{text_of(self.edit)!r}; the source heard the drop finished "
                  + ("after %.0f ms" % ((finished[0] - dropped) * 1000) if finished else "never"))
            owner.end()
        # One that never sends: the window answers, the input stays, the read is given up.
        self.clear()
        owner, dropped, before = self.drop("silent")
        after = self.given_up(before, dropped, STALL_LIMIT, "")
        self.stays("", 0.3)
        answer = self.prober.slowest(dropped, time.monotonic())
        self.report("a drag source that never sends its text", None, dropped, time.monotonic())
        if answer > DROP_ANSWER_BOUND:
            fail(f"the window took {answer * 1000:.0f} ms to answer under a silent drop")
        print(f"wayland-paste: ... the drop given up after {after:.2f} s; the input as it was")
        owner.end()

    def requests(self, pattern):
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return len(re.findall(pattern, log.read()))

    def pointer(self, dx, dy):
        self.keyboard._call(self.keyboard.session, SESSION, "NotifyPointerMotionRelative",
                            GLib.Variant("(dd)", (float(dx), float(dy))))

    def button_click(self, button):
        for down in (True, False):
            self.keyboard._call(self.keyboard.session, SESSION, "NotifyPointerButton",
                                GLib.Variant("(ib)", (button, down)))

    def large(self, work):
        self.clear()
        size = 64 * 1024 * 1024
        path = os.path.join(work, "large.txt")
        line = b"0123456789abcdef" * 4096
        with open(path, "wb") as out:
            for _ in range(size // len(line)):
                out.write(line)
        before = self.offers()
        with open(path, "rb") as source:
            process = subprocess.Popen(["wl-copy", "--foreground"], stdin=source)
        self.taken_over(before)
        text = self.edit.queryText()
        self.keyboard.press(CTRL, V)
        sent = time.monotonic()
        wait_for("the 64 MiB text to arrive", lambda: text.characterCount == size)
        arrived = time.monotonic() - sent
        self.report("wl-copy's 64 MiB text", None, sent, time.monotonic())
        action = self.button.queryAction()
        action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
        digest = subprocess.run(["md5sum", path], capture_output=True, check=True,
                                text=True).stdout[:32].upper()
        wait_for(f"the digest {digest}", lambda: text_of(self.output) == digest)
        print(f"wayland-paste: ... whole after {arrived:.2f} s; its digest {digest} "
              "agrees with md5sum")
        os.remove(path)
        return process


def main():
    pid, log, owner, work = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    session = Session(pid, log, owner)
    copies = []
    session.silent()
    session.drip_then_end()
    session.drip_forever()
    copies.append(session.copied("wl-copy's plain text", b"Hello, clipboard 42",
                                 "Hello, clipboard 42"))
    utf8 = "Grüße, été ✓ 日本語 🎉"
    copies.append(session.copied("wl-copy's UTF-8 text", utf8.encode(), utf8))
    session.latin1()
    session.keyboard.press(SUPER, UP)  # the primary selection's click needs the window full
    wait_for("Super+Up to maximise the window",
             lambda: session.window.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
             .width > 900)
    session.menu_under_silent_owner()
    session.drops()
    copies.append(session.primary())
    copies.append(session.large(work))
    session.prober.close()
    for process in copies:
        process.kill()
        process.wait()
    session.keyboard.press(ALT, F4)


if __name__ == "__main__":
    main()
