#!/usr/bin/env bash
# Inside the clean system, under Xvfb: the desktop entry's command is the installed
# program, its window's class is the one the entry names, and the program digests
# what is typed into it (md5text_e2e.sh: type, click, copy, compare with md5sum).
set -euo pipefail
entry=$(dpkg -L md5text | grep "^/usr/share/applications/.*\.desktop$")
key() { sed -n "s/^$1=//p" "$entry"; }
fail() { echo "session: $*" >&2; exit 1; }

XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
# The entry's command line as a launcher runs it (it has no field codes to expand).
read -r -a command <<<"$(key Exec)"
"${command[@]}" &
pid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^Form1$' | head -n 1) ||
  fail "no window appeared"
# Read once the window is up: right after the fork the process is still the shell.
program=$(readlink "/proc/$pid/exe")
[ "$program" = /usr/bin/md5text ] || fail "Exec=$(key Exec) runs $program"
# WM_CLASS(STRING) = "instance", "class"; docks match the class to StartupWMClass.
class=$(xprop -id "$win" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')
[ "$class" = "$(key StartupWMClass)" ] || fail "window class '$class', entry says '$(key StartupWMClass)'"
/tmp/x11_close "$win"
wait "$pid" || fail "exit code $? after its window was closed"
echo "session: $entry runs $program; window class $class"

bash /tmp/md5text_e2e.sh "$program" /tmp/x11_close
