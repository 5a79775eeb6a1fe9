"""gtk_clipboard_owner.py TEXT: a GTK 3 program that puts TEXT on the clipboard and the
primary selection, as any GTK program's copy does; prints "ready" and serves until killed."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402

text = sys.argv[1]
for selection in (Gdk.SELECTION_CLIPBOARD, Gdk.SELECTION_PRIMARY):
    Gtk.Clipboard.get(selection).set_text(text, -1)


def ready():
    print("ready", flush=True)
    return False


GLib.idle_add(ready)
Gtk.main()
