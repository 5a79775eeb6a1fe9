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
test_name=wayland
# shellcheck source=lib.sh
source "$here/lib.sh"

work=$(mktemp -d)
on_exit "rm -rf '$work'"
display=wayland-e2e
headless_wayland_session "$work" "$display"

# What the program said, less its protocol log (lines of "[timestamp] request").
said() { grep -v '^\[ *[0-9.]*\] ' "$work/client.log" | tail -n 40; }

# No screen reader runs here to switch Qt's AT-SPI bridge on; this does. The client's
# protocol log shows what the program asked of the compositor.
start_program env WAYLAND_DISPLAY="$display" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  WAYLAND_DEBUG=client "$program" >/dev/null 2>"$work/client.log"
# Debian's own Python: pyatspi and its GObject bindings are installed for it alone.
/usr/bin/python3 "$here/wayland_e2e.py" "$pid" "$work/client.log" ||
  fail "the program said: $(said)"

# The script pressed Alt+F4: the compositor asks the window to close, the program ends.
observe() { said; }
expect_exit "Alt+F4"

# On Wayland, the program's requests to the compositor (an xdg_toplevel's). The log names
# an object xdg_toplevel@id before libwayland 1.23 (Debian 12), xdg_toplevel#id since.
grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Form1")' "$work/client.log" ||
  fail "the title Form1 was not sent to the compositor"
grep -q "xdg_toplevel[@#][0-9]*\.set_app_id(\"$app_id\")" "$work/client.log" ||
  fail "the application id $app_id was not sent to the compositor"
echo "wayland: title Form1 and app id $app_id sent to the compositor; Alt+F4, exit code 0"
