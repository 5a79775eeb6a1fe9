#!/usr/bin/env bash
# Peers that misbehave never freeze the window. Under a clipboard owner that never answers,
# one that lists its targets and never sends, and one that drips one byte every 4 s, each a
# real X client the test starts:
#  - a second client pings the window (_NET_WM_PING every 20 ms) from Ctrl+V on: every
#    ping is answered, within 1 s (the slowest is printed: a blocked read would be seconds);
#  - a key typed right after Ctrl+V shows in the field (the time is printed), and once the
#    paste is given up the field holds that key alone;
#  - the context menu opens (the time is printed);
# the same for the middle button under a silent primary selection; and a drop from a
# source that never sends its data: the window answers throughout, the source hears the
# drop refused, the field is as it was. Last, the window closed while a paste waits on a
# silent owner ends the program.
# Usage (inside an X session): hostile_peers_e2e.sh PATH-TO-md5text PATH-TO-x11_close
#   PATH-TO-x11_hostile_peer PATH-TO-x11_ink
set -euo pipefail
program=$1
closer=$2
peer=$3
ink_tool=$4
here=$(cd "$(dirname "$0")" && pwd)
test_name="hostile peers e2e"
# shellcheck source=lib.sh
source "$here/lib.sh"
work=$(mktemp -d)
on_exit "rm -rf '$work'"
private_runtime_dir

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Inside Edit1 (8,8 265x21), right of where the cursor stands in an empty field.
ink() { "$ink_tool" "$win" 16 10 250 17; }

# Empties the input.
clear_input() {
  xdotool mousemove --window "$win" 100 18 click 1
  xdotool key ctrl+a BackSpace
  wait_until "the input was not emptied" test "$(ink)" -eq 0
}

# Starts the peer with ARGS and waits until it says it is ready; sets peer_pid.
start_peer() { # start_peer NAME ARGS...
  local name=$1
  shift
  "$peer" "$@" >"$work/$name" &
  peer_pid=$!
  on_exit "kill $peer_pid 2>/dev/null"
  wait_until "the $name peer did not get ready" grep -q ready "$work/$name"
}

# Pings the window for SECONDS in the background; check_pings waits for the result.
start_pings() { # start_pings SECONDS
  "$peer" ping "$win" "$1" >"$work/pings" &
  pings_pid=$!
}
check_pings() { # check_pings WHAT
  wait "$pings_pid" || fail "the window stopped answering under $1: $(cat "$work/pings")"
  echo "  $1: $(cat "$work/pings")"
}

# The milliseconds until COMMAND succeeds, tried every few milliseconds for 10 s.
time_until() { # time_until COMMAND...
  local start
  start=$(now_ms)
  until "$@"; do
    [ $(($(now_ms) - start)) -lt 10000 ] || return 1
    sleep 0.005
  done
  echo $(($(now_ms) - start))
}
has_ink() { [ "$(ink)" -gt 0 ]; }
menus() { xdotool search --onlyvisible --class md5text 2>/dev/null | wc -l; }
menu_shown() { [ "$(menus)" -gt "$windows" ]; }

start_program "$program"
find_window
xdotool windowfocus --sync "$win"

for mode in silent targets-only drip; do
  clear_input
  start_peer "$mode" "$mode" CLIPBOARD
  start_pings 4
  start=$(now_ms)
  xdotool key ctrl+v w
  shown=$(time_until has_ink) || fail "the key typed after Ctrl+V did not show under $mode"
  check_pings "the $mode owner"
  echo "  the $mode owner: the key after Ctrl+V shown in ${shown} ms"
  windows=$(menus)
  start_pings 1
  xdotool mousemove --window "$win" 100 18 click 3
  opened=$(time_until menu_shown) || fail "no context menu under the $mode owner"
  check_pings "the $mode owner's context menu"
  echo "  the $mode owner: the context menu opened in ${opened} ms"
  xdotool key Escape
  # Well past the stall limit: the paste was given up, the key alone is there. (The
  # digest's copy takes the clipboard: the owner goes.)
  while [ $(($(now_ms) - start)) -lt 4000 ]; do sleep 0.1; done
  printf w | expect_digest "the key alone, the paste from the $mode owner given up"
  kill "$peer_pid" 2>/dev/null || true
  wait "$peer_pid" 2>/dev/null || true
done

# The middle button under a primary selection that never answers.
clear_input
start_peer primary silent PRIMARY
start_pings 4
xdotool mousemove --window "$win" 100 18 click 2
xdotool key w
shown=$(time_until has_ink) || fail "the key typed after the middle button did not show"
check_pings "a silent primary selection"
echo "  a silent primary selection: the key after the middle button shown in ${shown} ms"
sleep 3.5
printf w | expect_digest "the key alone, the middle button's paste given up"
kill "$peer_pid" 2>/dev/null || true

# A drop from a source that never sends its data, onto the input.
clear_input
xdotool type ww
eval "$(xdotool getwindowgeometry --shell "$win")"
start_pings 6
start_peer drag drag "$win" $((X + 100)) $((Y + 18))
wait_until "the source did not drop" grep -q dropped "$work/drag"
finished=$(time_until grep -q 'finished' "$work/drag") || fail "the drop was never finished"
grep -q 'finished accepted=0' "$work/drag" || fail "the drop with no data was accepted"
echo "  a silent drag source: the drop refused after ${finished} ms"
check_pings "a silent drag source"
printf ww | expect_digest "the input, as it was before the drop"
kill "$peer_pid" 2>/dev/null || true

# Closed while a paste waits on a silent owner: the program ends as it would otherwise.
start_peer closing silent CLIPBOARD
xdotool key ctrl+v
close_window "$closer" "$win"
echo "hostile peers e2e: the window answered under silent, listing-only and dripping" \
  "owners, a silent primary selection and a silent drag source; the key after the paste" \
  "shown, the menu opened, every paste given up with the field as it was"
