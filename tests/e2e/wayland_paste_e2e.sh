#!/usr/bin/env bash
# Pasting on Wayland (headless mutter, no X server) from owners that misbehave and from
# wl-copy: the owners' window takes the selection and goes, the program's window has the
# keyboard again, and the script pastes into the input with real keys and the middle
# button (wayland_paste_e2e.py says what it checks).
# Usage: wayland_paste_e2e.sh PATH-TO-md5text PATH-TO-wayland_owner
set -euo pipefail
program=$1
owner=$2
here=$(cd "$(dirname "$0")" && pwd)
test_name=wayland-paste
# shellcheck source=lib.sh
source "$here/lib.sh"

work=$(mktemp -d)
on_exit "rm -rf '$work'"
display=wayland-paste
headless_wayland_session "$work" "$display"
export WAYLAND_DISPLAY=$display

said() { grep -v '^\[ *[0-9.]*\] ' "$work/client.log" | tail -n 40; }

# Qt's own decoration off, so that the window's surface is its content and a place in the
# window (as AT-SPI gives it) is a place on the surface, where the pointer is sent.
start_program env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_WAYLAND_DISABLE_WINDOWDECORATION=1 \
  WAYLAND_DEBUG=client "$program" >/dev/null 2>"$work/client.log"
/usr/bin/python3 "$here/wayland_paste_e2e.py" "$pid" "$work/client.log" "$owner" "$work" ||
  fail "the program said: $(said)"

observe() { said; }
expect_exit "Alt+F4"
# What the reader reaches for in Qt's Wayland client was there (selectionreader_wayland.cpp).
! grep -q "offer was not found" "$work/client.log" ||
  fail "Qt's clipboard offer was not found: the program read through Qt"
