#!/usr/bin/env bash
# The window on Wayland, natively: headless mutter (GNOME's compositor) with no X server at
# all, the program started with nothing but WAYLAND_DISPLAY, so it picks Wayland by
# itself. Its title and application id reach the compositor; AT-SPI and real keys give
# the right digests; Super+Up and Super+Down maximise and restore it to its size;
# Alt+F4 closes it with exit code 0.
# Usage: wayland_e2e.sh PATH-TO-md5text
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
app_id=org.md5text.md5text

fail() { echo "wayland: $*" >&2; exit 1; }

# Everything private: the runtime directory (the compositor's socket, the accessibility
# bus), the session bus (the compositor's remote-desktop service is on it), and no
# variable of the caller's that names a display or a Qt platform.
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE XDG_CURRENT_DESKTOP \
  QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_WAYLAND_SHELL_INTEGRATION
eval "$(dbus-launch --sh-syntax)"
mutter_pid=
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$mutter_pid" ] || { kill "$mutter_pid" 2>/dev/null && wait "$mutter_pid" 2>/dev/null; } || true
  kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=wayland-e2e
mutter --headless --wayland --no-x11 --virtual-monitor 1024x768 --wayland-display="$display" \
  >"$work/mutter.log" 2>&1 &
mutter_pid=$!
deadline=$((SECONDS + 30))
until [ -S "$XDG_RUNTIME_DIR/$display" ]; do
  kill -0 "$mutter_pid" 2>/dev/null || fail "mutter ended at start: $(cat "$work/mutter.log")"
  [ "$SECONDS" -lt "$deadline" ] || fail "mutter's socket did not appear within 30 s"
  sleep 0.05
done

# What the program said, less its protocol log (lines of "[timestamp] request").
said() { grep -v '^\[ *[0-9.]*\] ' "$work/client.log" | tail -n 40; }

# No screen reader runs here to switch Qt's AT-SPI bridge on; this does. The client's
# protocol log shows what the program asked of the compositor.
WAYLAND_DISPLAY=$display QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 WAYLAND_DEBUG=client \
  "$program" >/dev/null 2>"$work/client.log" &
pid=$!
# Debian's own Python: pyatspi and its GObject bindings are installed for it alone.
/usr/bin/python3 "$here/wayland_e2e.py" "$pid" "$work/client.log" ||
  fail "the program said: $(said)"

# The script pressed Alt+F4: the compositor asks the window to close, the program ends.
timeout 10 tail --pid="$pid" -f /dev/null || fail "still running after Alt+F4"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit code $status after Alt+F4; the program said: $(said)"

# On Wayland, the program's requests to the compositor (an xdg_toplevel's).
grep -q 'xdg_toplevel@[0-9]*\.set_title("Form1")' "$work/client.log" ||
  fail "the title Form1 was not sent to the compositor"
grep -q "xdg_toplevel@[0-9]*\.set_app_id(\"$app_id\")" "$work/client.log" ||
  fail "the application id $app_id was not sent to the compositor"
echo "wayland: title Form1 and app id $app_id sent to the compositor; Alt+F4, exit code 0"
