#!/usr/bin/env bash
# The X primary selection and dragging within the input, through the real X server, as a
# person would use them with the mouse:
#  - a selected digest stays offered after its highlight goes: clicked into the input,
#    the middle button pastes it there;
#  - a word selected by a double click, then unselected, is still what the middle button
#    pastes ("hello world foo" + "hello");
#  - all selected, a drag of a few pixels dropped within the selection changes nothing;
#  - a word dragged past the end of the text moves there: it is not doubled.
# Each check reads the input through its digest (get md5, the output copied).
# Usage (inside an X session): selection_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
test_name="selection e2e"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
private_runtime_dir

digest_of() { printf %s "$1" | digest_of_stdin; }

# Clicks "get md5", copies the output and waits for the clipboard to hold the digest of
# TEXT; the copy waits behind every event sent before, so the next step starts afresh.
expect_input() { # expect_input TEXT
  local expected got=
  expected=$(digest_of "$1")
  xdotool mousemove --window "$win" 45 68 click 1  # Button1 at 8,56 75x25
  xdotool mousemove --window "$win" 100 42 click 1 # Edit2 at 7,32 265x21
  xdotool key ctrl+a ctrl+c
  for _ in $(seq 300); do
    got=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
    [ "$got" = "$expected" ] && return
    sleep 0.1
  done
  fail "the input does not hold '$1': its digest is '$got', expected '$expected'"
}

# A double click at X, Y in the window, then a pause longer than a double click's
# interval, so that the next click is not a triple click.
double_click() { # double_click X Y
  xdotool mousemove --window "$win" "$1" "$2" click --repeat 2 --delay 80 1
  sleep 0.6
}

# Presses the left button at X1 in the input, moves to X2 a few pixels at a time, as a
# hand does, and lets go there.
drag_input() { # drag_input X1 X2
  local x step=$(($2 > $1 ? 4 : -4))
  xdotool mousemove --window "$win" "$1" 18 mousedown 1
  for ((x = $1 + step; (step > 0 && x < $2) || (step < 0 && x > $2); x += step)); do
    xdotool mousemove --window "$win" "$x" 18
    sleep 0.02
  done
  xdotool mousemove --window "$win" "$2" 18
  sleep 0.2
  xdotool mouseup 1
}

# Replaces the input's text with TEXT, typed.
type_input() { # type_input TEXT
  xdotool mousemove --window "$win" 100 18 click 1 # Edit1 at 8,8 265x21
  xdotool key ctrl+a
  xdotool type --delay 5 "$1"
}

start_program "$program"
find_window
xdotool windowfocus --sync "$win"

# A digest selected by a double click, then the input clicked: the middle button
# pastes the digest, which the output offers still.
type_input hello
expect_input hello
double_click 100 42 # the digest
xdotool mousemove --window "$win" 250 18 click 1 click 2
expect_input "hello$(digest_of hello)"

type_input "hello world foo"
expect_input "hello world foo"
double_click 20 18 # "hello" in the input
xdotool mousemove --window "$win" 250 18 click 2
expect_input "hello world foohello"

type_input "hello world foo"
expect_input "hello world foo"
xdotool mousemove --window "$win" 100 18 click 1
xdotool key ctrl+a
drag_input 40 60
expect_input "hello world foo"

double_click 20 18
drag_input 20 250
expect_input " world foohello"

close_window "$closer" "$win"
echo "selection e2e: the X selection outlives its highlight; a drag within the input moves"
