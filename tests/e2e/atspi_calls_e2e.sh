#!/usr/bin/env bash
# Peers on the accessibility bus that send the program malformed AT-SPI calls, on a
# private D-Bus session. First, one that floods the program with calls that crash an
# unchecked bridge from the moment it connects to the bus, twice: with the bus's address
# on the X root window, where Qt opens its connection while it starts, and without it,
# where Qt opens it later, when the bus answers where it is. The program must live through
# both. Then every kind of malformed and extreme call, one at a time (atspi_calls.py).
# Closing the window still exits 0.
# Usage (inside an X session): atspi_calls_e2e.sh PATH-TO-md5text PATH-TO-x11_close
set -euo pipefail
program=$1
closer=$2
here=$(cd "$(dirname "$0")" && pwd)
test_name="atspi calls"
# shellcheck source=lib.sh
source "$here/lib.sh"
private_runtime_dir

eval "$(dbus-launch --sh-syntax)"
on_exit "kill $DBUS_SESSION_BUS_PID 2>/dev/null"

address_on_root() { xprop -root AT_SPI_BUS | grep -q unix:; }

# flooded WHERE: the program started under the flood, its address on the bus found WHERE
# (on the root window, or by asking the bus); sets pid. Debian's own Python: pyatspi and
# its GObject bindings are installed for it alone.
flooded() {
  local ready=$XDG_RUNTIME_DIR/flood-ready program_pid=$XDG_RUNTIME_DIR/program-pid flood
  rm -f "$ready" "$program_pid"
  /usr/bin/python3 "$here/atspi_flood.py" "$ready" "$program_pid" &
  flood=$!
  on_exit "kill $flood 2>/dev/null"
  wait_until "the flood to listen" test -e "$ready"
  # The bus, started for the flood, names its address on the root window.
  wait_until "the bus to name its address on the root window" address_on_root
  [ "$1" != asked ] || xprop -root -remove AT_SPI_BUS
  start_program env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program"
  echo "$pid" >"$program_pid.new"
  mv "$program_pid.new" "$program_pid"
  wait "$flood" || fail "the flood did not reach the program (above)"
  kill -0 "$pid" 2>/dev/null || fail "the program died under the flood (address $1)"
  echo "atspi calls: the program lived through the flood, its bus's address $1"
}

flooded "on the root window"
find_window
close_window "$closer" "$win"

flooded asked
find_window
/usr/bin/python3 "$here/atspi_calls.py" "$pid" $'pasted\nsecond line' ||
  fail "a call went wrong (above)"
close_window "$closer" "$win"
echo "atspi calls: exit code 0"
