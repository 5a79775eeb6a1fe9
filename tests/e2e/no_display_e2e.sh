#!/usr/bin/env bash
# Started where no window system answers, the program says so in one line and exits with
# code 1: no abort, no core dump, no advice to reinstall. A working platform (Qt's
# offscreen one, as the widget tests use) still starts.
# Usage: no_display_e2e.sh PATH-TO-md5text
set -uo pipefail
program=$(realpath "$1")
expected="cannot open a window: no display (DISPLAY/WAYLAND_DISPLAY unset or unreachable)"

test_name="no display"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# A display number nobody serves: no socket, no lock file.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
runtime=$(mktemp -d)
on_exit "rm -rf '$runtime'"

# The caller's environment (a sanitizer's options, say) less whatever names a window system.
bare=(-u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM
      XDG_RUNTIME_DIR="$runtime")

# Each case: a description, then the environment the program runs in (besides a bare one).
cases=(
  "no DISPLAY, no WAYLAND_DISPLAY" ""
  "DISPLAY of a display that does not exist" "DISPLAY=:$n"
  "WAYLAND_DISPLAY of a compositor that does not exist" "WAYLAND_DISPLAY=wayland-$n XDG_SESSION_TYPE=wayland"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  description=${cases[i]}
  # shellcheck disable=SC2086 # the environment is a list of words
  err=$(cd "$runtime" && ulimit -c unlimited &&
    env "${bare[@]}" ${cases[i + 1]} timeout 20 "$program" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || fail "$description: exit code $status, expected 1; said: $err"
  [ "$err" = "$expected" ] || fail "$description: said '$err', expected '$expected'"
  [ -z "$(find "$runtime" -maxdepth 1 -name "core*")" ] || fail "$description: left a core dump"
done

# The offscreen platform needs no display: the program starts and stays up.
env "${bare[@]}" QT_QPA_PLATFORM=offscreen timeout 3 "$program" >/dev/null 2>&1
status=$?
[ "$status" -eq 124 ] || fail "on the offscreen platform: exit code $status, expected to run until stopped"
echo "no display: '$expected', exit code 1, for each of $((${#cases[@]} / 2)) cases; offscreen runs"
