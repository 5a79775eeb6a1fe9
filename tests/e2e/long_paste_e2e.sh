#!/usr/bin/env bash
# Pastes through the real X clipboard as a person would. A text with line breaks keeps
# its first line, by Ctrl+V and by the selection's middle click. 16 MiB pasted into the
# focused input, with a trailing line break and without (and then a key typed after it),
# is shown (the field's pixels are not blank), digested whole, and the idle window then
# uses next to no CPU, read from /proc.
# Usage (inside an X session): long_paste_e2e.sh PATH-TO-md5text PATH-TO-x11_close PATH-TO-x11_ink
set -euo pipefail
program=$1
closer=$2
ink=$3
test_name="long paste e2e"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
on_exit "rm -rf '$work'"
private_runtime_dir

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

start_program "$program"
find_window
xdotool windowfocus --sync "$win"

# One line of each paste: the text before the first line break.
printf 'abc\r\ndef\n' >"$work/clip"
printf '12\n34' >"$work/primary"
printf 'abc12' >"$work/shown"
offer clipboard "$work/clip"
offer primary "$work/primary"
xdotool mousemove --window "$win" 100 18 click 1 # Edit1 at 8,8 265x21
xdotool key ctrl+v
xdotool click 2 # the selection, pasted where the middle button puts the cursor: the end
expect_digest "the text shown" <"$work/shown"

# 16 MiB of words on one line, then a line break and a second line.
phrase='lorem ipsum dolor sit amet, consectetur adipiscing elit '
for _ in $(seq 9); do phrase+=$phrase; done # 28 KiB
for _ in $(seq 600); do printf %s "$phrase"; done >"$work/line"
truncate -s 16777216 "$work/line"
{ cat "$work/line"; printf '\nsecond line\n'; } >"$work/clip"
offer clipboard "$work/clip"
xdotool mousemove --window "$win" 100 18 click 1
xdotool key ctrl+a ctrl+v
expect_digest "the line pasted" <"$work/line"

# The same line without a break, then a key typed at its end: the field keeps the
# clipboard's text itself and makes room to type in it.
offer clipboard "$work/line"
{ cat "$work/line"; printf x; } >"$work/typed"
xdotool mousemove --window "$win" 100 18 click 1
xdotool key ctrl+a ctrl+v x
expect_digest "the line and the key typed" <"$work/typed"

# Back in the input: the text is shown, and the idle window leaves the CPU alone.
xdotool mousemove --window "$win" 100 18 click 1
hz=$(getconf CLK_TCK)
settled=
for _ in $(seq 60); do # until the click and its paint are done
  before=$(cpu_ticks)
  sleep 1
  [ $(($(cpu_ticks) - before)) -le $((hz / 5)) ] && { settled=yes; break; }
done
[ -n "$settled" ] || fail "the window kept using CPU after the paste"
pixels=$("$ink" "$win" 12 11 257 15) # inside Edit1's frame
[ "$pixels" -ge 50 ] || fail "the input looks empty ($pixels pixels differ from its background)"
before=$(cpu_ticks)
sleep 5
used=$(($(cpu_ticks) - before))
# A fifth of a core over 5 s, a wide margin over what a blinking cursor costs.
[ "$used" -le "$hz" ] || fail "the idle window used $used ticks of $hz per second over 5 s"

close_window "$closer" "$win"
echo "long paste e2e: one line kept of each paste; 16 MiB shown ($pixels pixels of ink)," \
  "digested whole, with a key typed after it; idle CPU $used ticks over 5 s ($hz a second)"
