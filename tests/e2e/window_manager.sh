# Shared by the e2e tests that run the window under openbox, a window manager that
# frames windows. Source it inside an X session; it uses openbox, xprop, xwininfo.
# Run Xvfb with -noreset: by default it resets whenever its last client leaves, and a
# client connecting just then (openbox, say, while a short-lived probe disconnects) is
# refused.

# fail MESSAGE: says what went wrong and ends the test.
fail() {
  echo "${test_name:-e2e}: $*" >&2
  exit 1
}

# start_window_manager: starts openbox and returns once it has taken over the screen, so
# that the program's window is framed from the moment it is mapped. openbox says so itself
# by running its --startup command; asking the root window instead would take clients that
# come and go. Sets wm to openbox's process id.
start_window_manager() {
  local ready log deadline=$((SECONDS + 60))
  ready=$(mktemp -u)
  log=$(mktemp)
  mkfifo "$ready"
  exec 3<>"$ready" # read-write: opening does not wait for a writer
  openbox --startup "sh -c 'echo up >$ready'" >"$log" 2>&1 3<&- &
  wm=$!
  until read -r -t 0.2 -u 3 _; do
    kill -0 "$wm" 2>/dev/null || fail "the window manager ended at start: $(cat "$log")"
    [ "$SECONDS" -lt "$deadline" ] || fail "the window manager was not up within a minute"
  done
  exec 3<&-
  rm -f "$ready" "$log"
}

# start_framed PROGRAM: starts the window manager, then PROGRAM, and waits for its window.
# Sets wm, pid and win; both processes and a private runtime directory (Qt wants one; a
# bare session has none) go when the test ends.
start_framed() {
  runtime=$(mktemp -d)
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$runtime}
  start_window_manager
  "$1" &
  pid=$!
  trap 'kill "$pid" "$wm" 2>/dev/null; rm -rf "$runtime"' EXIT
  win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) ||
    fail "no window named Form1 appeared"
}

# frame_of WINDOW: prints the frame's "x y width height" around the client WINDOW, or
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

# frame_is WINDOW "X Y WIDTH HEIGHT": whether the frame stands there with that size.
frame_is() { [ "$(frame_of "$1")" = "$2" ]; }

# client_size_of WINDOW: prints the client area's "width height".
client_size_of() {
  xwininfo -id "$1" 2>/dev/null | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }'
}

# states_of WINDOW: prints the window's ICCCM state (Normal, Iconic) and the _NET_WM_STATE
# atoms the window manager set, one line.
states_of() {
  xprop -id "$1" WM_STATE _NET_WM_STATE 2>/dev/null |
    sed -n 's/.*window state: //p; s/^_NET_WM_STATE(ATOM) = //p' | tr '\n,' '  ' | tr -s ' '
}

source "$(dirname "${BASH_SOURCE[0]}")/close_window.sh"

# wait_until DESCRIPTION COMMAND...: runs COMMAND until it succeeds, for at most half a
# minute, then fails with DESCRIPTION and what `observe` (set by the caller) printed last.
observe() { :; }
wait_until() {
  local description=$1 deadline=$((SECONDS + 30))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$description; saw: $(observe)"
    sleep 0.1
  done
}
