#!/usr/bin/env bash
# The session bus as the manual page describes it, on an X display with no bus: a plain run
# makes D-Bus start one (dbus-launch --autolaunch) that is still running after the program
# has ended and whose address is in ~/.dbus/session-bus/; with
# DBUS_SESSION_BUS_ADDRESS=disabled: nothing is started or written. Each run in a home
# and runtime directory of its own; what was started is stopped at the end.
# Usage (inside an X session): session_bus_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
test_name="session bus"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# run_once HOME [VARIABLE=VALUE...]: starts the program with no session bus known but
# what the arguments say, and closes its window.
run_once() {
  local home=$1
  shift
  start_program env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_RUNTIME_DIR="$home" "$@" \
    "$program"
  find_window
  close_window "$closer" "$win"
}

# Stops whatever D-Bus started with HOME as its home: dbus-launch and its dbus-daemon.
stop_started_by() {
  local process
  for process in $(pgrep -x 'dbus-launch|dbus-daemon' || true); do
    if tr '\0' '\n' <"/proc/$process/environ" 2>/dev/null | grep -qx "HOME=$1"; then
      kill "$process" 2>/dev/null || true
    fi
  done
}

disabled=$(mktemp -d)
on_exit "rm -rf '$disabled'"
run_once "$disabled" DBUS_SESSION_BUS_ADDRESS=disabled:
[ ! -e "$disabled/.dbus" ] || fail "with the bus disabled, ~/.dbus was written"

plain=$(mktemp -d)
on_exit "stop_started_by '$plain'; rm -rf '$plain'"
run_once "$plain"
files=("$plain"/.dbus/session-bus/*)
[ -f "${files[0]}" ] || fail "no bus address in ~/.dbus/session-bus/ after a run without a bus"
daemon=$(sed -n 's/^DBUS_SESSION_BUS_PID=//p' "${files[0]}")
if [ -z "$daemon" ] || ! kill -0 "$daemon" 2>/dev/null; then
  fail "the autolaunched dbus-daemon ($daemon) is not running after the program ended"
fi
echo "session bus: disabled: nothing started; without a bus: dbus-daemon $daemon left running," \
  "address in ~/.dbus/session-bus/"
