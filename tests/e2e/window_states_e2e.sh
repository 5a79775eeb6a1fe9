#!/usr/bin/env bash
# Under a window manager, the window starts at its designed place and outer size and then
# goes where the window manager and the user put it: maximised it fills the work area and
# stays maximised, restored it is back where it started, and a size the user chose
# survives minimising and restoring. Closing it still ends the program with exit code 0.
# Usage (inside an X session whose server does not reset):
#   window_states_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
test_name="window states"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

start_framed "$program"
observe() { echo "frame $(frame_of "$win"), client $(client_size_of "$win"), state $(states_of "$win")"; }

# Returns once the program has handled every event the window system sent it so far: it
# types into the input and copies it, and the clipboard can hold the text only after the
# program has worked through the events queued ahead of those keys (a resize of its own
# included). Only keys: a click passes through the window manager's grab and could arrive
# after them. The button has the focus at start, Tab takes it to the input, where it stays.
# A few letters in the input change nothing about the window.
typed=
settle() {
  xdotool windowactivate --sync "$win"
  [ -n "$typed" ] || xdotool key Tab
  typed+=x
  xdotool key End type x # after the text, which the last ctrl+a left selected
  xdotool key ctrl+a ctrl+c
  wait_until "the program did not answer typing" clipboard_is "$typed"
}
clipboard_is() { [ "$(timeout 2 xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
maximised() { [[ $(states_of "$win") == *_NET_WM_STATE_MAXIMIZED_VERT* ]] &&
  [[ $(states_of "$win") == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]; }
normal() { [[ $(states_of "$win") == Normal* ]] && ! [[ $(states_of "$win") == *MAXIMIZED* ]]; }
iconic() { [[ $(states_of "$win") == Iconic* ]]; }
# The state and the geometry, checked together, once the program has had its say.
expect() {
  local description=$1
  shift
  wait_until "$description" "$@"
  settle
  "$@" || fail "$description, then changed by the program; saw: $(observe)"
}

designed="192 114 288 121"
expect "at start: frame not at $designed" frame_is "$win" "$designed"

read -r wx wy ww wh _ < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')
work_area="$wx $wy $ww $wh"
wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz
fills_work_area() { maximised && frame_is "$win" "$work_area"; }
expect "maximised: not filling the work area $work_area" fills_work_area

wmctrl -i -r "$win" -b remove,maximized_vert,maximized_horz
restored() { normal && frame_is "$win" "$designed"; }
expect "restored: frame not back at $designed" restored

xdotool windowsize "$win" 400 200
user_size() { normal && [ "$(client_size_of "$win")" = "400 200" ]; }
expect "resized by the user: client not 400x200" user_size

xdotool windowminimize "$win"
wait_until "not minimised" iconic
wmctrl -i -a "$win" # restores and activates it
expect "minimised and restored: client not the user's 400x200" user_size

close_window "$closer" "$win"
echo "window states: start $designed, maximised $work_area, restored, user's 400x200" \
  "kept through minimise and restore; exit code 0"
