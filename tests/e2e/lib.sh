# shellcheck shell=bash
# Sourced by the end-to-end tests: starting the program, finding its window, closing it as
# a person would, a window manager that frames it, waiting for a condition, and failing
# with a message. Set test_name (the prefix of every message) before sourcing; bash with
# `set -euo pipefail`. What needs an X display says so; the rest needs none.
# The library owns the EXIT trap: add clean-up with on_exit, not with trap.

exit_commands=()
pid=

# on_exit COMMAND: runs COMMAND (one string, evaluated) when the test ends, however it
# ends; the latest added runs first, and a failing one does not stop the rest.
on_exit() { exit_commands=("$1" "${exit_commands[@]}"); }

# Stops the program if it still runs, then runs what on_exit collected.
run_exit_commands() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  local command
  for command in "${exit_commands[@]}"; do
    eval "$command" || true
  done
}
trap run_exit_commands EXIT
# A command that fails outside a condition ends the test (set -e); say which, so that no
# failure ends it in silence. errtrace: in functions too; not where set -e is off (in a
# command substitution), as there a failure ends nothing.
set -o errtrace
# shellcheck disable=SC2154 # test_name is the sourcing test's
trap '[[ $- != *e* ]] || echo "${test_name:-e2e}: line $LINENO: \"$BASH_COMMAND\" failed (exit $?)" >&2' ERR
# And a test ended by a signal says so, where it would have ended without a word.
for signal in HUP INT TERM; do
  # shellcheck disable=SC2064 # the signal's name, now
  trap "fail 'ended by SIG$signal'" "$signal"
done

# fail MESSAGE...: says what went wrong, after the test's name, and ends the test with
# exit code 1.
fail() {
  echo "${test_name:-e2e}: $*" >&2
  exit 1
}

# private_runtime_dir: unless the caller has one, gives the test an XDG_RUNTIME_DIR of its
# own (Qt wants one; a bare session has none), removed when the test ends.
private_runtime_dir() {
  [ -z "${XDG_RUNTIME_DIR:-}" ] || return 0
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  on_exit "rm -rf '$XDG_RUNTIME_DIR'"
}

# start_program COMMAND...: starts the program in the background and sets pid; the
# program is stopped when the test ends unless close_window has seen it exit.
start_program() {
  "$@" &
  pid=$!
}

# find_window (X): waits up to 20 s for the program's window, a mapped window named
# Form1, and sets win to its id.
find_window() {
  win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) ||
    fail "no window named Form1 appeared"
  [ -n "$win" ] || fail "no window named Form1 appeared"
}

# expect_exit WHAT [PID]: checks that the program PID (by default $pid) ends within 10 s
# with exit code 0, after WHAT (what was done to end it); on failure shows what observe
# prints.
expect_exit() {
  local program=${2:-$pid} status=0 seen
  timeout 10 tail --pid="$program" -f /dev/null || fail "still running after $1"
  wait "$program" || status=$?
  [ "$program" != "$pid" ] || pid=
  seen=$(observe || true)
  [ "$status" -eq 0 ] || fail "exit code $status after $1${seen:+; saw: $seen}"
}

# close_window CLOSER WINDOW [PID] (X): closes WINDOW as its close button would (CLOSER,
# the x11_close helper, sends WM_DELETE_WINDOW), then checks that the program PID (by
# default $pid) ends within 10 s with exit code 0.
close_window() {
  "$1" "$2"
  expect_exit "its window was closed" "${3:-$pid}"
}

# start_mutter LOG ARG...: starts GNOME's compositor, mutter (or the one MUTTER names:
# gnome-shell), with ARGs (headless or nested, with or without XWayland, its
# --wayland-display), its output in LOG; sets mutter_pid and stops it, waiting for it,
# when the test ends. Variables set before the call (the nested screen's
# MUTTER_DEBUG_DUMMY_MODE_SPECS, say) reach it.
start_mutter() {
  local log=$1
  shift
  "${MUTTER:-mutter}" "$@" >"$log" 2>&1 &
  mutter_pid=$!
  on_exit "kill $mutter_pid 2>/dev/null && wait $mutter_pid 2>/dev/null"
}

# mutter_socket_ready DISPLAY LOG: whether the mutter start_mutter started has made its
# Wayland socket DISPLAY in XDG_RUNTIME_DIR; fails the test, with LOG, if mutter has ended.
mutter_socket_ready() {
  kill -0 "$mutter_pid" 2>/dev/null || fail "mutter ended at start: $(cat "$2")"
  [ -S "$XDG_RUNTIME_DIR/$1" ]
}

# headless_wayland_session WORK DISPLAY: a Wayland session of the test's own, apart from
# the caller's: its runtime directory under WORK (the compositor's socket, the
# accessibility bus), a session bus of its own (the compositor's remote-desktop service is
# on it), no variable of the caller's that names a display or a Qt platform, and headless
# mutter on a 1024x768 virtual monitor serving DISPLAY, its output in WORK/mutter.log.
# Returns once the socket is there.
headless_wayland_session() {
  export XDG_RUNTIME_DIR=$1/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE XDG_CURRENT_DESKTOP \
    QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_WAYLAND_SHELL_INTEGRATION
  eval "$(dbus-launch --sh-syntax)"
  on_exit "kill $DBUS_SESSION_BUS_PID 2>/dev/null"
  start_mutter "$1/mutter.log" --headless --wayland --no-x11 --virtual-monitor 1024x768 \
    --wayland-display="$2"
  wait_until "mutter's socket did not appear" mutter_socket_ready "$2" "$1/mutter.log"
}

# digest_of_stdin: the digest the window shows for the bytes on standard input, md5sum's
# 32 hex digits in upper case.
digest_of_stdin() { md5sum | cut -c 1-32 | tr a-f A-F; }

# observe: prints what wait_until reports when it gives up. Tests redefine it to show the
# state they wait on.
observe() { :; }

# wait_until DESCRIPTION COMMAND...: runs COMMAND every 0.1 s until it succeeds, for at most
# half a minute, then fails with DESCRIPTION and what observe prints.
wait_until() {
  local description=$1 deadline=$((SECONDS + 30))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$description; saw: $(observe)"
    sleep 0.1
  done
}

# start_window_manager (X): starts openbox and returns once it has taken over the screen,
# so that a window mapped afterwards is framed from the start; sets wm to its process id
# and stops it when the test ends. openbox says it is up by running its --startup
# command; asking the root window instead would take clients that come and go. Run Xvfb
# with -noreset: by default it resets whenever its last client leaves, and a client
# connecting just then (openbox, say, while a short-lived probe disconnects) is refused.
start_window_manager() {
  local ready log deadline=$((SECONDS + 60))
  ready=$(mktemp -u)
  log=$(mktemp)
  mkfifo "$ready"
  exec 3<>"$ready" # read-write: opening does not wait for a writer
  openbox --startup "sh -c 'echo up >$ready'" >"$log" 2>&1 3<&- &
  wm=$!
  on_exit "kill $wm 2>/dev/null"
  until read -r -t 0.2 -u 3 _; do
    kill -0 "$wm" 2>/dev/null || fail "the window manager ended at start: $(cat "$log")"
    [ "$SECONDS" -lt "$deadline" ] || fail "the window manager was not up within a minute"
  done
  exec 3<&-
  rm -f "$ready" "$log"
}

# start_framed PROGRAM (X): a private runtime directory, the window manager, then PROGRAM;
# returns once its window is mapped. Sets wm, pid and win.
start_framed() {
  private_runtime_dir
  start_window_manager
  start_program "$1"
  find_window
}

# frame_of WINDOW (X): prints the frame's "x y width height" around the client WINDOW, or
# nothing while the window manager has not framed it.
frame_of() {
  local extents info left right top bottom x y w h
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p')
  [ -n "$extents" ] || return 0
  read -r left right top bottom <<<"$extents"
  info=$(xwininfo -id "$1" 2>/dev/null) || return 0
  x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
  w=$(awk '/Width:/ { print $NF }' <<<"$info")
  h=$(awk '/Height:/ { print $NF }' <<<"$info")
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# frame_is WINDOW "X Y WIDTH HEIGHT" (X): whether the frame stands there with that size.
frame_is() { [ "$(frame_of "$1")" = "$2" ]; }

# client_size_of WINDOW (X): prints the client area's "width height".
client_size_of() {
  xwininfo -id "$1" 2>/dev/null | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }'
}

# states_of WINDOW (X): prints the window's ICCCM state (Normal, Iconic) and the
# _NET_WM_STATE atoms the window manager set, on one line.
states_of() {
  xprop -id "$1" WM_STATE _NET_WM_STATE 2>/dev/null |
    sed -n 's/.*window state: //p; s/^_NET_WM_STATE(ATOM) = //p' | tr '\n,' '  ' | tr -s ' '
}

# offer SELECTION FILE (X): puts FILE on the selection (clipboard or primary) and waits
# until xclip, which serves it from a process of its own, has taken it: a paste before
# that would get the old owner's text.
offer() {
  xclip -selection "$1" -i "$2"
  local want
  want=$(md5sum <"$2")
  for _ in $(seq 100); do
    [ "$(timeout 5 xclip -selection "$1" -o 2>/dev/null | md5sum)" = "$want" ] && return
    sleep 0.1
  done
  fail "xclip did not take the $1 selection"
}

# expect_digest WHAT <TEXT (X): clicks "get md5" in the window $win, copies the output
# field and waits for the clipboard to hold the digest of TEXT; the click waits behind
# whatever the window is still doing.
expect_digest() {
  local expected got=
  expected=$(digest_of_stdin)
  xdotool mousemove --window "$win" 45 68 click 1  # Button1 at 8,56 75x25
  xdotool mousemove --window "$win" 100 42 click 1 # Edit2 at 7,32 265x21
  xdotool key ctrl+a ctrl+c
  for _ in $(seq 600); do
    got=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | head -c 64 | tr -d '\0' || true)
    [ "$got" = "$expected" ] && return
    sleep 0.1
  done
  fail "the output shows '$got', expected '$expected' (the digest of $1)"
}
