#!/usr/bin/env bash
# Pastes from real peers, each a program of its own: xclip offering UTF-8, text/plain only,
# Latin-1 as STRING only, and 64 MiB (sent in pieces, INCR; the window pinged meanwhile by
# a second client, answering within 1 s, the slowest printed); the primary selection by
# the middle button; a Qt program's and a GTK 3 program's copy. A key typed right after
# each paste lands after the pasted text; the large text arrives whole. Each check reads
# the input through its digest (get md5, the output copied).
# Usage (inside an X session): clipboard_peers_e2e.sh PATH-TO-md5text PATH-TO-x11_close
#   PATH-TO-qt_clipboard_owner PATH-TO-x11_hostile_peer
set -euo pipefail
program=$1
closer=$2
qt_owner=$3
peer=$4
here=$(cd "$(dirname "$0")" && pwd)
test_name="clipboard peers e2e"
# shellcheck source=lib.sh
source "$here/lib.sh"
work=$(mktemp -d)
on_exit "rm -rf '$work'"
private_runtime_dir

clear_input() {
  xdotool mousemove --window "$win" 100 18 click 1 # Edit1 at 8,8 265x21
  xdotool key ctrl+a BackSpace
}

# xclip offers FILE's bytes as TARGET only (and TARGETS) on SELECTION; returns once it
# answers.
offer_as() { # offer_as SELECTION TARGET FILE
  xclip -selection "$1" -t "$2" -i "$3"
  local want
  want=$(md5sum <"$3")
  for _ in $(seq 100); do
    [ "$(timeout 5 xclip -selection "$1" -t "$2" -o 2>/dev/null | md5sum)" = "$want" ] && return
    sleep 0.1
  done
  fail "xclip did not take the $1 selection as $2"
}

# A program owning the clipboard and the primary selection with TEXT, until the next.
start_owner() { # start_owner NAME COMMAND...
  local name=$1
  shift
  "$@" >"$work/$name" &
  owner_pid=$!
  on_exit "kill $owner_pid 2>/dev/null"
  wait_until "the $name owner did not get ready" grep -q ready "$work/$name"
}

start_program "$program"
find_window
xdotool windowfocus --sync "$win"

printf 'h\xc3\xa9llo w\xc3\xb6rld \xe2\x82\xac' >"$work/utf8"
printf 'caf\xe9 cr\xe8me' >"$work/latin1"
# What the field shows of each, in UTF-8, and the key typed after it.
while read -r target file; do
  clear_input
  offer_as clipboard "$target" "$work/$file"
  xdotool key ctrl+v w
  case $file in
  latin1) printf 'caf\xc3\xa9 cr\xc3\xa8mew' ;;
  *) cat "$work/$file" && printf w ;;
  esac | expect_digest "xclip's $target with a key typed after it"
done <<'EOF'
UTF8_STRING utf8
text/plain;charset=utf-8 utf8
text/plain utf8
STRING latin1
EOF

# 64 MiB on one line: more than one request holds, so xclip sends it in pieces (about a
# mebibyte each); a second client pings the window meanwhile (the slowest answer printed).
head -c 67108864 /dev/zero | tr '\0' q >"$work/large"
clear_input
offer clipboard "$work/large"
"$peer" ping "$win" 3 >"$work/pings" &
pings_pid=$!
sleep 0.5
xdotool key ctrl+v
wait "$pings_pid" || fail "the window stopped answering during a 64 MiB paste: $(cat "$work/pings")"
echo "  a 64 MiB paste from xclip: $(cat "$work/pings")"
expect_digest "a large text sent in pieces" <"$work/large"

# The primary selection, by the middle button, and a key after it.
clear_input
offer_as primary UTF8_STRING "$work/utf8"
xdotool mousemove --window "$win" 100 18 click 2
xdotool key w
{ cat "$work/utf8" && printf w; } | expect_digest "the primary selection with a key typed after it"

# A Qt program's and a GTK program's copy, by Ctrl+V and by the middle button.
text=$(cat "$work/utf8")
for owner in qt gtk; do
  clear_input # before the owner starts: selecting all offers the field's own selection
  case $owner in
  qt) start_owner qt "$qt_owner" "$text" ;;
  gtk) start_owner gtk /usr/bin/python3 "$here/gtk_clipboard_owner.py" "$text" ;;
  esac
  xdotool mousemove --window "$win" 100 18 click 2
  xdotool key ctrl+v w
  { cat "$work/utf8" "$work/utf8" && printf w; } |
    expect_digest "the $owner program's selection and clipboard with a key typed after them"
  kill "$owner_pid" 2>/dev/null || true
  wait "$owner_pid" 2>/dev/null || true
done

close_window "$closer" "$win"
echo "clipboard peers e2e: xclip's UTF-8, text/plain, Latin-1 STRING, a large INCR text and" \
  "the primary selection, a Qt and a GTK program's copies pasted, each key after its paste"
