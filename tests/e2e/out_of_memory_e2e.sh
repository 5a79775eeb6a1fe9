#!/usr/bin/env bash
# When memory runs out, under a limit on the running program's address space (prlimit):
# a paste too big for the room left and a clipboard owner announcing 2 GB and sending two
# letters are refused, each reported once in a box, and the next click digests the text
# the field kept; a screen reader's insertion naming 2^31 - 1 characters for one inserts
# that one; typing over a selected 32 MiB text works in less room than a copy of it would
# take.
# Usage (inside an X session): out_of_memory_e2e.sh PATH-TO-md5text PATH-TO-x11_close
#   PATH-TO-x11_incr_owner
set -euo pipefail
program=$1
closer=$2
owner=$3
here=$(cd "$(dirname "$0")" && pwd)
test_name="out of memory e2e"
# shellcheck source=lib.sh
source "$here/lib.sh"
work=$(mktemp -d)
on_exit "rm -rf '$work'"
private_runtime_dir

# Room for MIB more mebibytes than the program's address space takes now, or no limit.
limit_room() { # limit_room MIB
  local size
  size=$(awk '/^VmSize:/ { print $2 }' "/proc/$pid/status")
  prlimit --pid "$pid" --as=$(((size + $1 * 1024) * 1024)):unlimited
}
unlimit() { prlimit --pid "$pid" --as=unlimited:unlimited; }

# The box that reports an exception: waits for it, closes it with Return, and checks that
# no second one follows.
boxes() { xdotool search --onlyvisible --name '^md5text$' 2>/dev/null || true; }
expect_one_report() { # expect_one_report WHAT
  local box
  box=$(timeout 30 xdotool search --sync --onlyvisible --name '^md5text$' | head -n 1) ||
    fail "no report after $1"
  kill -0 "$pid" 2>/dev/null || fail "the program ended after $1"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  wait_until "the report of $1 did not close" test -z "$(boxes)"
  sleep 1
  [ -z "$(boxes)" ] || fail "$1 was reported twice"
}

# Types TEXT into the input, in place of what it holds.
retype() { # retype TEXT
  xdotool mousemove --window "$win" 100 18 click 1 # Edit1 at 8,8 265x21
  xdotool key ctrl+a
  xdotool type "$1"
}

start_program "$program"
find_window
xdotool windowfocus --sync "$win"

# 64 MiB on one line: 128 MiB as the field's text, with 96 MiB of room.
head -c 67108864 /dev/zero | tr '\0' a >"$work/big"
retype "keep me"
offer clipboard "$work/big"
limit_room 96
xdotool key ctrl+v
expect_one_report "a paste too big"
unlimit
printf 'keep me' | expect_digest "the text kept"

# A clipboard owner announcing 2 GB and sending "hi", with 300 MiB of room.
retype "keep me"
"$owner" 2000000000 hi >"$work/owner" &
owner_pid=$!
on_exit "kill $owner_pid 2>/dev/null"
wait_until "the lying owner did not take the clipboard" grep -q ready "$work/owner"
limit_room 300
xdotool mousemove --window "$win" 100 18 click 1
xdotool key ctrl+v
expect_one_report "a clipboard owner announcing 2 GB"
unlimit
printf 'keep me' | expect_digest "the text kept"
kill "$owner_pid" 2>/dev/null || true

# 32 MiB in the field, all of it selected and typed over with 24 MiB of room: its UTF-16
# copy would take 64 MiB.
head -c 33554432 /dev/zero | tr '\0' b >"$work/long"
offer clipboard "$work/long"
xdotool mousemove --window "$win" 100 18 click 1
xdotool key ctrl+a ctrl+v
expect_digest "the 32 MiB pasted" <"$work/long"
xdotool mousemove --window "$win" 100 18 click 1
limit_room 24
xdotool key ctrl+a
xdotool type abc
printf abc | expect_digest "what was typed over it"
[ -z "$(boxes)" ] || fail "typing over a long selection was refused"
unlimit

close_window "$closer" "$win"

# A screen reader's InsertText naming 2^31 - 1 characters for "x", with 1 GiB of room: a
# program of its own, on a session bus of its own with Qt's accessibility bridge on. The
# length is taken as the one character sent: nothing to refuse.
eval "$(dbus-launch --sh-syntax)"
on_exit "kill $DBUS_SESSION_BUS_PID 2>/dev/null"
start_program env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program"
find_window
xdotool windowfocus --sync "$win"
retype "keep me"
limit_room 1024
# Debian's own Python: pyatspi and its GObject bindings are installed for it alone.
/usr/bin/python3 "$here/atspi_insert.py" "$pid" x 0 2147483647
[ -z "$(boxes)" ] || fail "a screen reader's insertion of one character naming 2^31 - 1 was reported"
unlimit
printf 'xkeep me' | expect_digest "the one character sent, inserted"
close_window "$closer" "$win"
echo "out of memory e2e: a paste too big and a 2 GB announcement refused and reported" \
  "once each, the text kept; a screen reader's insertion naming 2^31 - 1 characters for" \
  "one inserted that one; 32 MiB typed over in 24 MiB of room"
