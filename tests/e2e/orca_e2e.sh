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
# The test runs beside a user's own Orca, as a blind user's build runs it, and leaves that
# Orca alone: see apart_from_other_orcas in orca_session.sh.
# Usage (inside an X session): orca_e2e.sh PATH-TO-md5text PATH-TO-x11_close MODE
# Exit code 77 (a skip): a user's Orca runs and no process namespace can be made here.
set -euo pipefail
program=$1
closer=$2
mode=$3
test_name="orca ($mode)"

# shellcheck source=orca_session.sh
source "$(dirname "$0")/orca_session.sh"
apart_from_other_orcas "$0" "$@"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# Nothing of the user's session is reached: its runtime directory (the speech server's
# socket and pid file, the accessibility bus's socket), its accessibility bus and speech
# server named by address, its Wayland display, its session manager. A runtime directory
# of our own even when the user has one; the session bus is ours below.
unset XDG_RUNTIME_DIR AT_SPI_BUS_ADDRESS SPEECHD_ADDRESS WAYLAND_DISPLAY SESSION_MANAGER
private_runtime_dir

work=$(mktemp -d)
on_exit "rm -rf '$work'"
speech_home "$work"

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
  [ -z "$orca_pid" ] || wait_until "Orca to be idle" orca_idle "$orca_pid"
  heard_before=$(wc -l <"$spoken")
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

start_orca() {
  start_speech_server "$work/speech-dispatcher.log"
  launch_orca "$work/orca" "$work/orca.log"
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
