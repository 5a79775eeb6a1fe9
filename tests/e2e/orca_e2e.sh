#!/usr/bin/env bash
# What a blind user hears: the real Orca, on a private D-Bus session with openbox, its
# speech caught where it reaches the synthesiser (a speech-dispatcher module that writes
# each utterance to a file), and the window worked with keys as a person works it: each
# key waits for what it makes Orca say, since a key pressed sooner cuts that speech short.
#   orca-first:    Orca runs, the program starts: the window is announced by its caption,
#                  Tab names each field, typing is echoed, Ctrl+Right speaks the word passed
#                  over, a paste is spoken as one, the press speaks the digest whole, and
#                  the fields read their text and selection whole.
#   program-first: the program runs, Orca starts after it and still finds the window;
#                  the press and the output read the digest whole.
# Usage (inside an X session): orca_e2e.sh PATH-TO-md5text PATH-TO-x11_close MODE
set -euo pipefail
program=$1
closer=$2
mode=$3
test_name="orca ($mode)"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
private_runtime_dir

# Orca, GTK and speech-dispatcher read and write the home directory: a private one.
work=$(mktemp -d)
on_exit "rm -rf '$work'"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache GSETTINGS_BACKEND=memory
spoken=$work/spoken
touch "$spoken"

# speech-dispatcher, with one output module: each utterance appended to
# $spoken, one a line. The module quotes $DATA for single quotes itself; the null ALSA
# device stands for a sound card.
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<EOF
AddModule "capture" "sd_generic" "capture.conf"
DefaultModule capture
AudioOutputMethod "alsa"
AudioALSADevice "null"
EOF
# shellcheck disable=SC2016 # $DATA is speech-dispatcher's, not the shell's
printf '%s\n' "GenericExecuteSynth \"printf '%s\\\\n' '\$DATA' >> $spoken\"" \
  'AddVoice "en" "MALE1" "capture"' >"$XDG_CONFIG_HOME/speech-dispatcher/modules/capture.conf"
on_exit "kill \$(cat '$XDG_RUNTIME_DIR/speech-dispatcher/pid/speech-dispatcher.pid' 2>/dev/null) 2>/dev/null"

eval "$(dbus-launch --sh-syntax)"
on_exit "kill $DBUS_SESSION_BUS_PID 2>/dev/null"
start_window_manager

# Show what was heard, and the end of Orca's own output, when a step fails.
observe() {
  echo
  sed 's/^/  heard: /' "$spoken"
  tail -n 20 "$work/orca.log" | sed 's/^/  orca: /'
}

# Each step listens from the end of what was heard before it, and begins once Orca has
# nothing left to do. Qt 6.4 waits only 100 ms for the screen reader to see a key before
# the field acts on it; an Orca still busy with the last step answers later, sees the
# caret move before the key that moved it, and presents it as if no key had.
heard_before=0
orca_pid=
listen() {
  [ -z "$orca_pid" ] || wait_until "Orca to be idle" orca_idle
  heard_before=$(wc -l <"$spoken")
}

# orca_idle: whether Orca used no processor time for half a second.
orca_idle() {
  local before after
  before=$(cut -d ' ' -f 14,15 "/proc/$orca_pid/stat")
  sleep 0.5
  after=$(cut -d ' ' -f 14,15 "/proc/$orca_pid/stat")
  [ "$before" = "$after" ]
}
# heard WORDING: whether Orca said it, as a whole line, since the step began. Orca words
# some things differently from release to release: WORDING lists each release's words
# for the one fact, split by '|' (Orca 43's first, then Orca 48's).
heard() {
  local wordings wording patterns=()
  IFS='|' read -ra wordings <<<"$1"
  for wording in "${wordings[@]}"; do patterns+=(-e "$wording"); done
  tail -n "+$((heard_before + 1))" "$spoken" | grep -qxF "${patterns[@]}"
}
# hear WORDING...: waits until each was heard.
hear() {
  local utterance
  for utterance in "$@"; do
    wait_until "Orca to say '$utterance'" heard "$utterance"
  done
}

# Orca will not start while another Orca of the same user runs anywhere on the machine:
# it looks for one by name, across sessions and displays, and ends at once if it finds
# one. So wait for any other run's Orca to end before starting, and at exit wait for ours
# to end, so that the next test's Orca does not find it still shutting down.
orca_alone() { ! pgrep -u "$(id -u)" -x orca >/dev/null; }
orca_ended() { [ ! -e "/proc/$1" ] || [ "$(cut -d ' ' -f 3 "/proc/$1/stat" 2>/dev/null)" = Z ]; }
stop_orca() {
  local i
  kill "$1" 2>/dev/null || return 0
  for ((i = 0; i < 100; i++)); do
    orca_ended "$1" && return 0
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
}

# MD5TEXT_ORCA_DEBUG=FILE keeps Orca's own log of events and speech there (it slows Orca).
start_orca() {
  wait_until "no other Orca of this user to run" orca_alone
  # speech-dispatcher is started here and waited for, not left to Orca to start: when it
  # was not up soon enough (a busy machine), Orca 48 found no speech server, failed to
  # fall back, and its first words ("Screen reader on.") were never said. No idle
  # timeout: it lives as long as the test.
  speech-dispatcher -d -t 0 >"$work/speech-dispatcher.log" 2>&1 ||
    fail "speech-dispatcher did not start: $(cat "$work/speech-dispatcher.log")"
  wait_until "speech-dispatcher to listen" test -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock"
  orca --user-prefs "$work/orca" ${MD5TEXT_ORCA_DEBUG:+--debug-file "$MD5TEXT_ORCA_DEBUG"} \
    >"$work/orca.log" 2>&1 &
  orca_pid=$!
  disown # stopped below; the shell need not report how
  on_exit "stop_orca $orca_pid"
  hear "Screen reader on."
}

listen
if [ "$mode" = orca-first ]; then
  start_orca
  start_program "$program"
  find_window
else
  start_program "$program"
  find_window
  start_orca
fi
# Orca 48 drops the period after the window and calls a push button a button.
window_said="Form1 frame.|Form1 frame"
button_said="get md5 push button.|get md5 button."
hear "$window_said" "$button_said"

# A person holds a modifier until the key has done its work: Orca reads the key and its
# modifiers from the last key event, so a Ctrl let go at once (as xdotool does) would
# make the move a character move and the paste a plain insertion to it.
with_ctrl() {
  local key=$1
  shift
  listen
  xdotool keydown ctrl key "$key"
  hear "$@"
  xdotool keyup ctrl
}

# type_echoed TEXT: types TEXT a key at a time, each echoed by its name (Orca 43 with a
# space after it).
type_echoed() {
  local i key
  for ((i = 0; i < ${#1}; i++)); do
    key=${1:i:1}
    listen
    xdotool type "$key"
    [ "$key" = " " ] && key=space
    hear "$key |$key"
  done
}

listen
xdotool key Tab
hear "Text text."
if [ "$mode" = orca-first ]; then
  text="hello world"
  type_echoed "$text"
  listen
  xdotool key Home
  hear "h"
  with_ctrl Right "hello"
  with_ctrl Right "world"
  with_ctrl a "entire document selected"
  with_ctrl c "Copied selection to clipboard."
  listen
  xdotool key End
  hear "Text unselected."
  with_ctrl v "Pasted contents from clipboard."
  text="$text$text"
else
  text=abc
  type_echoed "$text"
fi
digest=$(printf %s "$text" | digest_of_stdin)

listen
xdotool key shift+Tab
hear "$button_said"
listen
xdotool key space
# Orca 43 reads the notification the program raises before Qt 6.8; Orca 48 reads Qt
# 6.8's announcement as the digest alone.
hear "notification $digest.|$digest"

# Tab selects a field's text: the selection is read whole.
listen
xdotool key Tab
hear "Text text." "$text selected."
listen
xdotool key Tab
hear "MD5 digest read only text." "$digest selected."

# Never a digest one digit short, anywhere.
if grep -F -- "${digest:0:31}" "$spoken" | grep -vqF -- "$digest"; then
  fail "a digest was heard short: $(grep -F -- "${digest:0:31}" "$spoken" | tr '\n' '|')"
fi

close_window "$closer" "$win"
echo "orca ($mode): heard the window, the fields, the digest $digest whole; exit code 0"
