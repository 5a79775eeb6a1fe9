#!/usr/bin/env bash
# The window as a screen reader meets it, through AT-SPI on a private D-Bus session: the
# tree of roles, names and states, then the input written, the button pressed and the
# digest read through the same interfaces; closing the window still exits 0.
# Usage (inside an X session): screen_reader_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
here=$(cd "$(dirname "$0")" && pwd)
test_name="screen reader"
# shellcheck source=lib.sh
source "$here/lib.sh"
private_runtime_dir

# Our own session bus, so nothing of the caller's desktop is read or left running; the
# accessibility bus and its registry are started on it on demand and end with it.
eval "$(dbus-launch --sh-syntax)"
on_exit "kill $DBUS_SESSION_BUS_PID 2>/dev/null"

# The screen reader listens before the program starts, as a desktop's does: Qt's bridge
# learns at start which events anyone listens to (a listener registered later may reach
# it, or not). It says when it listens, and is then told the program's process id.
# Debian's own Python: pyatspi and its GObject bindings are installed for it alone.
listening=$XDG_RUNTIME_DIR/listening
program_pid=$XDG_RUNTIME_DIR/program-pid
/usr/bin/python3 "$here/screen_reader_e2e.py" "$listening" "$program_pid" &
reader=$!
on_exit "kill $reader 2>/dev/null"
wait_until "the screen reader to listen" test -e "$listening"

# No screen reader runs here to switch Qt's AT-SPI bridge on; this does.
start_program env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program"
echo "$pid" >"$program_pid.new"
mv "$program_pid.new" "$program_pid"
wait "$reader" || fail "the screen reader found fault (above)"

find_window
close_window "$closer" "$win"
echo "screen reader: exit code 0"
