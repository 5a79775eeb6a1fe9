#!/usr/bin/env bash
# Drives the real program under Xvfb as a person would: click into the input, type,
# click "get md5", select the output and copy it, read the clipboard and the X selection
# (which selecting offers, as on any X desktop), close the window.
# Usage (inside an X session): md5text_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
text='  The quick brown fox, 42 times! '
test_name=e2e
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

private_runtime_dir
start_program "$program"
find_window
# Without a window manager nothing gives the window focus, and keys typed before it
# has focus are lost.
xdotool windowfocus --sync "$win"

read -r width height < <(xdotool getwindowgeometry "$win" | awk '/Geometry/ { sub("x", " ", $2); print $2 }')
[ "$width $height" = "288 121" ] || fail "window is ${width}x${height}, not 288x121"

xdotool mousemove --window "$win" 100 18 click 1 # Edit1 at 8,8 265x21
xdotool type --delay 5 "$text"
xdotool mousemove --window "$win" 45 68 click 1 # Button1 at 8,56 75x25
xdotool mousemove --window "$win" 100 42 click 1 # Edit2 at 7,32 265x21
xdotool key ctrl+a ctrl+c

expected=$(printf %s "$text" | digest_of_stdin)
got=
for _ in $(seq 50); do
  got=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
  [ "$got" = "$expected" ] && break
  sleep 0.1
done
[ "$got" = "$expected" ] || fail "clipboard holds '$got', expected '$expected'"
primary=$(timeout 2 xclip -o -selection primary 2>/dev/null || true)
[ "$primary" = "$expected" ] || fail "the X selection holds '$primary', expected '$expected'"

close_window "$closer" "$win"
echo "e2e: digest $got copied from the window and offered as the X selection; exit code 0"
