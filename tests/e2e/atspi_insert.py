"""atspi_insert.py PID TEXT OFFSET LENGTH: as any program of the session may, asks the
input of the program PID, through AT-SPI's EditableText, to insert TEXT at OFFSET,
naming LENGTH for it. A call that gets no answer is said so, and not waited on."""
import sys

import atspi_client
from atspi_client import application, fail, wait_for
from gi.repository import GLib


def main():
    atspi_client.NAME = "atspi insert"
    if len(sys.argv) != 5:
        fail("usage: atspi_insert.py PID TEXT OFFSET LENGTH")
    pid, text = int(sys.argv[1]), sys.argv[2]
    offset, length = int(sys.argv[3]), int(sys.argv[4])
    app = wait_for(f"process {pid} on the accessibility bus", lambda: application(pid))
    window = wait_for("its window", lambda: app.getChildAtIndex(0))
    wait_for("its three controls", lambda: window.childCount == 3)
    edit1 = window.getChildAtIndex(1)
    try:
        edit1.queryEditableText().insertText(offset, text, length)
    except GLib.Error as error:
        print(f"atspi insert: no reply ({error.message})", file=sys.stderr)


if __name__ == "__main__":
    main()
