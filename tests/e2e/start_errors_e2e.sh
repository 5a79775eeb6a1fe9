#!/usr/bin/env bash
# Started where no window can be opened, the program says why in one line and exits with
# code 1: no abort, no core dump, no advice to reinstall. "No display" only when no display
# answers; a platform plugin that is not installed is named with those that are; a plugin
# that fails otherwise is reported with what Qt said. A working platform (Qt's offscreen
# one, as the widget tests use) still starts.
# Usage: start_errors_e2e.sh PATH-TO-md5text PATH-TO-X11-PLUGIN PATH-TO-OFFSCREEN-PLUGIN
set -uo pipefail
program=$(realpath "$1")
xcb_plugin=$2
offscreen_plugin=$3
no_display="cannot open a window: no display (DISPLAY/WAYLAND_DISPLAY unset or unreachable)"

test_name="start errors"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# A display number nobody serves: no socket, no lock file.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
work=$(mktemp -d)
runtime=$work/runtime
mkdir -m 700 "$runtime"
on_exit "rm -rf '$work'"

# The program as installed where only the X11 and offscreen plugins are: a copy beside a
# qt.conf that points Qt at a plugin folder of our own (Qt reads qt.conf from the
# program's folder).
mkdir -p "$work/pruned/plugins/platforms"
ln -s "$xcb_plugin" "$offscreen_plugin" "$work/pruned/plugins/platforms/"
cp "$program" "$work/pruned/md5text"
printf '[Paths]\nPlugins=%s\n' "$work/pruned/plugins" >"$work/pruned/qt.conf"

# The library the X11 plugin is built on, present but broken: the plugin is found and
# does not load.
mkdir "$work/broken"
: >"$work/broken/libQt6XcbQpa.so.6"

# The caller's environment (a sanitizer's options, say) less whatever names a window system
# or moves Qt's plugins.
bare=(-u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM
      -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM_PLUGIN_PATH -u QT_LOGGING_RULES
      XDG_RUNTIME_DIR="$runtime")

# Each case: a description; the program (installed: every plugin there is; pruned: X11
# and offscreen only); the environment it runs in besides a bare one; the one line it
# must say (a pattern: * stands for any text). Of Qt's reason for a broken plugin, what
# matters is matched: the library that failed and why. Qt 6.4 puts the loader's message
# in parentheses, Qt 6.8 after a colon and adds advice about xcb-cursor.
cases=(
  "no DISPLAY, no WAYLAND_DISPLAY" installed ""
  "$no_display"
  "DISPLAY of a display that does not exist" installed "DISPLAY=:$n"
  "$no_display"
  "WAYLAND_DISPLAY of a compositor that does not exist" installed
  "WAYLAND_DISPLAY=wayland-$n XDG_SESSION_TYPE=wayland"
  "$no_display"
  "the Wayland platform asked for, no compositor" installed "QT_QPA_PLATFORM=wayland"
  "$no_display"
  "an unknown platform asked for" pruned "QT_QPA_PLATFORM=foo"
  'cannot open a window: no Qt platform plugin "foo" (available: offscreen, xcb)'
  "the Wayland platform asked for, its plugin not installed" pruned "QT_QPA_PLATFORM=wayland"
  'cannot open a window: no Qt platform plugin "wayland" (available: offscreen, xcb)'
  "the X11 plugin's library broken" installed "DISPLAY=:$n LD_LIBRARY_PATH=$work/broken"
  "cannot open a window: the Qt platform plugin \"xcb\" failed: Cannot load library */libqxcb.so: *$work/broken/libQt6XcbQpa.so.6: file too short*"
)
for ((i = 0; i < ${#cases[@]}; i += 4)); do
  description=${cases[i]}
  case ${cases[i + 1]} in
    installed) run=$program ;;
    pruned) run=$work/pruned/md5text ;;
  esac
  expected=${cases[i + 3]}
  # shellcheck disable=SC2086 # the environment is a list of words
  err=$(cd "$work" && ulimit -c unlimited &&
    env "${bare[@]}" ${cases[i + 2]} timeout 20 "$run" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || fail "$description: exit code $status, expected 1; said: $err"
  [[ "$err" != *$'\n'* ]] || fail "$description: said more than one line: '$err'"
  # shellcheck disable=SC2053 # the expected line is a pattern
  [[ "$err" == $expected ]] || fail "$description: said '$err', expected '$expected'"
  [ -z "$(find "$work" -maxdepth 1 -name "core*")" ] || fail "$description: left a core dump"
  echo "start errors: $description: '$err'"
done

# The offscreen platform needs no display: the program starts and stays up.
env "${bare[@]}" QT_QPA_PLATFORM=offscreen timeout 3 "$program" >/dev/null 2>&1
status=$?
[ "$status" -eq 124 ] || fail "on the offscreen platform: exit code $status, expected to run until stopped"
echo "start errors: one line and exit code 1 in each of $((${#cases[@]} / 4)) cases; offscreen runs"
