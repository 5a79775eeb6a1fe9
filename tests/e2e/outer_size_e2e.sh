#!/usr/bin/env bash
# Under a window manager that frames windows, the window's outer size is the designed
# 288 x 121 and its frame stands at (192, 114): the frame's size is taken off the client.
# Usage (inside an X session whose server does not reset):
#   outer_size_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
test_name="outer size"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

start_framed "$program"

# The frame arrives after the window is mapped; the client is fitted once it is known.
expected="192 114 288 121"
observe() { echo "frame at x y w h = $(frame_of "$win")"; }
wait_until "frame not at $expected" frame_is "$win" "$expected"
extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //')

close_window "$closer" "$win"
echo "outer size: frame $extents; outer $expected as designed"
