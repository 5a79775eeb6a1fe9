#!/usr/bin/env bash
# On X, Qt takes its scale factor from the Xft.dpi resource: at 144 and 192 dpi the
# window opens 1.5 and 2 times its designed 288 x 121 (no window manager here, so no
# frame), and closing it still exits 0.
# Usage (inside an X server started with -noreset, so the resource outlives xprop):
#   high_dpi_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
test_name="high dpi"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
private_runtime_dir

for case in "144 432x182" "192 576x242"; do
  read -r dpi expected <<<"$case"
  # What xrdb or a desktop's settings daemon publishes.
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"
  start_program "$program"
  find_window
  size=
  for _ in $(seq 100); do
    size=$(xwininfo -id "$win" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h }')
    [ "$size" = "$expected" ] && break
    sleep 0.05
  done
  [ "$size" = "$expected" ] || fail "at $dpi dpi the window is $size, expected $expected"

  close_window "$closer" "$win"
  echo "high dpi: at $dpi dpi the window is $size"
done
