#!/usr/bin/env bash
# The Orca tests beside a user's own Orca, as a blind user's build runs them: an Orca is
# started first in a session that stands in for the user's (a home, runtime directory,
# session bus, speech server and display of its own, and the accessibility bus and
# speech server named in the environment, as some sessions do); then the Orca tests run
# from that session's environment, each on a virtual display of its own as ctest runs
# them, and must pass. Afterwards the user's Orca is the same process, never stopped,
# has heard nothing of the tests, and still presents a window opened on its display.
# Usage (inside an X session, the user's display):
#   orca_beside_user_e2e.sh PATH-TO-md5text PATH-TO-x11_close [COMMAND...]
# COMMAND (by default both Orca tests) is run from the user's session instead.
# Exit code 77 (a skip): the Orca tests skipped, and why.
set -euo pipefail
program=$1
closer=$2
shift 2
test_name="orca beside the user's"
here=$(dirname "$0")
# shellcheck source=orca_session.sh
source "$here/orca_session.sh"
# In a process namespace of its own, as the tests are in theirs: the user's Orca stands
# in for a real one without meeting it (it would not start beside a real one), and the
# tests are run from where it is seen.
apart_from_other_orcas "$0" "$program" "$closer" "$@"
# shellcheck source=lib.sh
source "$here/lib.sh"

# The user's session.
work=$(mktemp -d)
on_exit "rm -rf '$work'"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
speech_home "$work"
eval "$(dbus-launch --sh-syntax)"
on_exit "kill $DBUS_SESSION_BUS_PID 2>/dev/null"
start_window_manager
start_speech_server "$work/speech-dispatcher.log"
observe() {
  echo
  sed 's/^/  the user heard: /' "$spoken"
  tail -n 20 "$work/orca.log" | sed 's/^/  the user'\''s orca: /'
}
launch_orca "$work/orca" "$work/orca.log"
users_orca=$orca_pid
wait_until "the user's Orca to say it is on" grep -qxF "Screen reader on." "$spoken"
wait_until "the user's Orca to be idle" orca_idle "$users_orca"
a11y_bus=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress | tr -d ' ')
export AT_SPI_BUS_ADDRESS=$a11y_bus
export SPEECHD_ADDRESS=unix_socket:$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock

# identity: the user's Orca's pid, name and start time; stopped: whether it is stopped
# or has ended.
identity() { cut -d ' ' -f 1,2,22 "/proc/$users_orca/stat" 2>/dev/null; }
stopped() { [[ "$(cut -d ' ' -f 3 "/proc/$users_orca/stat" 2>/dev/null)" == [TtZX] ]]; }
before=$(identity)
heard_before=$(wc -l <"$spoken")

# Each test in a virtual display of its own, as ctest runs it.
run_orca_tests() {
  local mode
  for mode in orca-first program-first; do
    xvfb-run -a -s "-noreset -screen 0 640x480x24" "$here/orca_e2e.sh" "$program" "$closer" "$mode" ||
      return
  done
}
[ $# -gt 0 ] || set -- run_orca_tests
status=0
"$@" || status=$?
[ "$status" -ne 77 ] || exit 77
[ "$status" -eq 0 ] || fail "the Orca tests failed beside the user's Orca (exit code $status)"

after=$(identity)
[ "$after" = "$before" ] || fail "the user's Orca was '$before' (pid, name, start), now '${after:-gone}'"
! stopped || fail "the user's Orca is stopped or has ended"
heard_during=$(tail -n "+$((heard_before + 1))" "$spoken" | tr '\n' '|')
[ -z "$heard_during" ] || fail "the user's Orca heard the tests: $heard_during"

# Still the user's screen reader: a window opened on its display is announced. Started
# as the desktop starts a program, without the bus's address in its environment: Qt 6.4
# given it that way never turned its accessibility on here, and was not announced.
start_program env -u AT_SPI_BUS_ADDRESS "$program"
find_window
wait_until "the user's Orca to announce the window" grep -qxF -e "Form1 frame." -e "Form1 frame" "$spoken"
close_window "$closer" "$win"
echo "orca beside the user's: the tests passed; the user's Orca ($before) ran throughout," \
  "unstopped, heard none of them, and then announced a window on its own display"
