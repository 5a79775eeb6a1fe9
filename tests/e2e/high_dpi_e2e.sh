#!/usr/bin/env bash
# On X, Qt takes its scale factor from the Xft.dpi resource: at 144 and 192 dpi the
# window opens 1.5 and 2 times its designed 288 x 121 (no window manager here, so no
# frame), and closing it still exits 0.
# Usage (inside an X server started with -noreset, so the resource outlives xprop):
#   high_dpi_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true' EXIT
fail() { echo "high dpi: $*" >&2; exit 1; }
source "$(dirname "$0")/close_window.sh"

for case in "144 432x182" "192 576x242"; do
  read -r dpi expected <<<"$case"
  # What xrdb or a desktop's settings daemon publishes.
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"
  "$program" &
  pid=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) ||
    fail "no window named Form1 at $dpi dpi"
  size=
  for _ in $(seq 100); do
    size=$(xwininfo -id "$win" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h }')
    [ "$size" = "$expected" ] && break
    sleep 0.05
  done
  [ "$size" = "$expected" ] || fail "at $dpi dpi the window is $size, expected $expected"

  close_window "$closer" "$win" "$pid"
  pid=
  echo "high dpi: at $dpi dpi the window is $size"
done
