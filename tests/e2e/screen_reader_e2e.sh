#!/usr/bin/env bash
# The window as a screen reader meets it, through AT-SPI on a private D-Bus session: the
# tree of roles, names and states, then the input written, the button pressed and the
# digest read through the same interfaces; closing the window still exits 0.
# Usage (inside an X session): screen_reader_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
here=$(cd "$(dirname "$0")" && pwd)
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

# Our own session bus, so nothing of the caller's desktop is read or left running; the
# accessibility bus and its registry are started on it on demand and end with it.
eval "$(dbus-launch --sh-syntax)"
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
}
trap cleanup EXIT
fail() { echo "screen reader: $*" >&2; exit 1; }
source "$here/close_window.sh"

# No screen reader runs here to switch Qt's AT-SPI bridge on; this does.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" &
pid=$!
# Debian's own Python: pyatspi and its GObject bindings are installed for it alone.
/usr/bin/python3 "$here/screen_reader_e2e.py" "$pid"

win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) ||
  fail "no window named Form1"
close_window "$closer" "$win" "$pid"
pid=
echo "screen reader: exit code 0"
