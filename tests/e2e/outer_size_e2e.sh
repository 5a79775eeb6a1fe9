#!/usr/bin/env bash
# Under a window manager that frames windows, the window's outer size is the designed
# 288 x 121 and its frame stands at (192, 114): the frame's size is taken off the client.
# Usage (inside an X session): outer_size_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do # until the window manager has announced itself
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
"$program" &
pid=$!
trap 'kill "$pid" "$wm" 2>/dev/null || true' EXIT
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)

# The frame arrives after the window is mapped; the client is fitted once it is known.
expected="192 114 288 121"
for _ in $(seq 50); do
  read -r left right top bottom < <(xprop -id "$win" _NET_FRAME_EXTENTS |
    sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p')
  info=$(xwininfo -id "$win")
  x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
  w=$(awk '/Width:/ { print $NF }' <<<"$info")
  h=$(awk '/Height:/ { print $NF }' <<<"$info")
  outer="$((x - ${left:-0})) $((y - ${top:-0})) $((w + ${left:-0} + ${right:-0})) $((h + ${top:-0} + ${bottom:-0}))"
  [ -n "${left:-}" ] && [ "$outer" = "$expected" ] && break
  sleep 0.1
done
[ -n "${left:-}" ] || { echo "outer size: the window manager set no frame extents" >&2; exit 1; }
[ "$outer" = "$expected" ] ||
  { echo "outer size: frame at x y w h = $outer, expected $expected" >&2; exit 1; }

"$closer" "$win"
wait "$pid"
echo "outer size: frame $left,$right,$top,$bottom; outer $outer as designed"
