#!/usr/bin/env bash
# A screen reader that starts after the program still finds it: the accessibility bus's
# status switched on (org.a11y.Status.ScreenReaderEnabled, as a screen reader sets it)
# once the window is shown, and while the program starts: right after Qt has read the
# status, the program held there (SIGSTOP) until the switch is made, before its window is
# on screen. Each time the program must then be on the accessibility bus, and closing the
# window still exits 0. On a private D-Bus session whose accessibility bus runs before
# the program, both its switches off, as on a desktop where no assistive tool runs.
# Usage (inside an X session): screen_reader_later_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
here=$(cd "$(dirname "$0")" && pwd)
test_name="screen reader later"
# shellcheck source=lib.sh
source "$here/lib.sh"
private_runtime_dir

eval "$(dbus-launch --sh-syntax)"
on_exit "kill $DBUS_SESSION_BUS_PID 2>/dev/null"

# status PROPERTY true|false: sets one of the accessibility bus's switches; the first call
# starts that bus (D-Bus activation). IsEnabled is the desktop's "accessibility on",
# ScreenReaderEnabled what a screen reader sets when it starts; Qt's bridge comes up when
# either is on.
status() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status "string:$1" \
    "variant:boolean:$2" >/dev/null || fail "could not set the accessibility bus's $1"
}
screen_reader() { status ScreenReaderEnabled "$1"; }
status IsEnabled false

# Qt's reading of the status, seen on the bus: the monitor's lines through a FIFO.
reads=$XDG_RUNTIME_DIR/status-reads
mkfifo "$reads"

for when in shown started; do
  screen_reader false
  if [ "$when" = shown ]; then
    start_program "$program"
    find_window
    screen_reader true
  else
    stdbuf -oL dbus-monitor --session "type='method_call',member='Get',path='/org/a11y/bus'" \
      >"$reads" &
    monitor=$!
    exec 3<"$reads"
    # The monitor is listening once it has said so (its own NameAcquired signal).
    read -r -t 20 -u 3 _ || fail "dbus-monitor did not start"
    start_program "$program"
    while read -r -t 20 -u 3 line; do
      case $line in *'"ScreenReaderEnabled"'*) break ;; esac
    done || fail "the program never read the accessibility bus's status"
    kill -STOP "$pid"
    screen_reader true
    kill -CONT "$pid"
    kill "$monitor"
    exec 3<&-
    find_window
  fi
  # Debian's own Python: pyatspi and its GObject bindings are installed for it alone.
  /usr/bin/python3 "$here/screen_reader_later_e2e.py" "$pid" ||
    fail "the status switched on once the program was $when: the program is not on the accessibility bus"
  close_window "$closer" "$win"
  echo "screen reader later: found with the status switched on once the program was $when"
done
