"""Reads md5text's window through AT-SPI as a screen reader does and works it through the
same interfaces: writes the input (EditableText), presses the button (Action) and reads
the digest (Text), which must equal md5sum's. Each change of text is announced, as a
screen reader that speaks what is typed needs it to be.

Usage: /usr/bin/python3 screen_reader_e2e.py LISTENING-FILE PID-FILE
It creates LISTENING-FILE once it listens for events, then waits for PID-FILE to name
md5text's process.
"""
import sys
import time

import pyatspi

import atspi_client
from atspi_client import application, digest_by_screen_reader, fail, pump, text_of, wait_for

atspi_client.NAME = "screen reader"

TEXT = "  été, 42 times! "

# What the window must look like to a screen reader: role, name, the states that
# tell an input from an output, and whether it can be written through EditableText;
# the window first, then its controls in order. Roles are compared as AT-SPI's values:
# their display names change between releases ("push button" became "button" in
# at-spi2-core 2.56), a screen reader goes by the value.
EXPECTED_WINDOW = (pyatspi.ROLE_FRAME, "Form1", [], False)
EXPECTED_CONTROLS = [
    (pyatspi.ROLE_PUSH_BUTTON, "get md5", [], False),
    (pyatspi.ROLE_TEXT, "Text", ["editable"], True),
    (pyatspi.ROLE_TEXT, "MD5 digest", ["read-only"], False),
]
STATES = (("editable", pyatspi.STATE_EDITABLE), ("read-only", pyatspi.STATE_READ_ONLY))




# The text-changed events heard, as (object name, "insert" or "delete", text).
HEARD = []


def heard(event):
    kind = event.type.minor or ""
    HEARD.append((event.source.name, kind, event.any_data))






def shown_window(app):
    if app.childCount != 1:
        return None
    window = app.getChildAtIndex(0)
    showing = window.getState().contains(pyatspi.STATE_SHOWING)
    return window if showing and window.childCount == len(EXPECTED_CONTROLS) else None


def describe(accessible):
    states = accessible.getState()
    return (accessible.getRole(), accessible.name,
            [flag for flag, state in STATES if states.contains(state)],
            "EditableText" in pyatspi.listInterfaces(accessible))


def show(accessible, depth):
    _, name, flags, _ = describe(accessible)
    interfaces = [interface for interface in pyatspi.listInterfaces(accessible)
                  if interface in ("Action", "Text", "EditableText")]
    line = f"{'  ' * depth}{accessible.getRoleName()} {name!r} {' '.join(flags)}"
    print(f"{line.rstrip():36} {' '.join(interfaces)}".rstrip())




def read_pid(path):
    try:
        with open(path, encoding="ascii") as file:
            return file.read().strip()
    except FileNotFoundError:
        return None




def main():
    listening, pid_file = sys.argv[1], sys.argv[2]
    pyatspi.Registry.registerEventListener(heard, "object:text-changed")
    settle = time.monotonic() + 0.2  # the registry has it before the program asks
    while time.monotonic() < settle:
        pump()
        time.sleep(0.01)
    with open(listening, "w", encoding="ascii"):
        pass
    pid = int(wait_for("the program's process id", lambda: read_pid(pid_file)))
    app = wait_for(f"process {pid} on the accessibility bus", lambda: application(pid))
    window = wait_for("its window to be shown", lambda: shown_window(app))
    controls = [window.getChildAtIndex(index) for index in range(window.childCount)]

    show(app, 0)
    show(window, 1)
    for control in controls:
        show(control, 2)
    tree = [describe(window)] + [describe(control) for control in controls]
    expected = [EXPECTED_WINDOW] + EXPECTED_CONTROLS
    if tree != expected:
        fail(f"the tree reads {tree}, expected {expected}")
    button, edit1, edit2 = controls

    digest = digest_by_screen_reader(button, edit1, edit2, TEXT)
    if text_of(edit1) != TEXT:
        fail(f"the input now reads {text_of(edit1)!r}")
    for name, text in (("Text", TEXT), ("MD5 digest", digest)):
        wait_for(f"{name} to announce {text!r} inserted",
                 lambda name=name, text=text: (name, "insert", text) in HEARD)
    print(f"screen reader: wrote {TEXT!r}, pressed 'get md5', read {digest} (md5sum agrees)")


if __name__ == "__main__":
    main()
