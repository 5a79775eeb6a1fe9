# shellcheck shell=bash
# Sourced by the Orca tests: the test kept apart from the user's own Orca, a home whose
# speech is caught, the speech server, and the real Orca started and stopped. All but
# apart_from_other_orcas need lib.sh, XDG_RUNTIME_DIR and a session bus.

# apart_from_other_orcas SCRIPT ARG...: called first thing (before lib.sh's traps), runs
# the test SCRIPT in a process namespace of its own unless it already is one's first
# process. Orca will not start while another Orca of the same user runs: its launcher
# lists the user's processes named orca (pgrep -u UID -x orca, over /proc), whatever
# their session or display, and ends at once if it finds one; a blind user's own Orca
# runs while they build. In a namespace with its own /proc Orca sees only what the test
# started, nothing the test started can signal the user's processes (they have no pid
# in it), and whatever is left when the test ends is ended with it. An unprivileged
# user makes one inside a user namespace of their own, mapped to their own id. Where
# none can be made, the test runs as it is if no other Orca of this user runs, and
# otherwise skips (exit code 77, with the reason): it never stops the user's Orca.
apart_from_other_orcas() {
  [ $$ -ne 1 ] || return 0
  local apart=(unshare --pid --fork --mount-proc --kill-child) why
  [ "$(id -u)" -eq 0 ] || apart+=(--map-current-user)
  if why=$("${apart[@]}" true 2>&1); then
    exec "${apart[@]}" "$@"
  fi
  if pgrep -u "$(id -u)" -x orca >/dev/null; then
    echo "${test_name:-orca}: skipped: another Orca of this user runs, Orca refuses to start" \
      "beside it, and no process namespace to keep them apart can be made here" \
      "(${why:-unshare failed})"
    exit 77
  fi
}

# speech_home DIR: a home in DIR (Orca, GTK and speech-dispatcher read and write the
# home) whose speech-dispatcher has one output module: each utterance appended to
# $spoken (DIR/spoken), one a line. The module quotes $DATA for single quotes itself;
# the null ALSA device stands for a sound card.
speech_home() {
  export HOME=$1/home XDG_CONFIG_HOME=$1/home/.config XDG_DATA_HOME=$1/home/.local/share
  export XDG_CACHE_HOME=$1/home/.cache GSETTINGS_BACKEND=memory
  spoken=$1/spoken
  touch "$spoken"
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
}

# start_speech_server LOG: starts speech-dispatcher for the home above, its output in
# LOG, and waits until it listens; it is stopped when the test ends. Started and waited
# for here, not left to Orca to start: when it was not up soon enough (a busy machine),
# Orca 48 found no speech server, failed to fall back, and its first words ("Screen
# reader on.") were never said. No idle timeout: it lives as long as the test.
start_speech_server() {
  on_exit "kill \$(cat '$XDG_RUNTIME_DIR/speech-dispatcher/pid/speech-dispatcher.pid' 2>/dev/null) 2>/dev/null"
  speech-dispatcher -d -t 0 >"$1" 2>&1 || fail "speech-dispatcher did not start: $(cat "$1")"
  wait_until "speech-dispatcher to listen" test -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock"
}

# launch_orca PREFS-DIR LOG: starts Orca with its preferences in PREFS-DIR, its output in
# LOG, and sets orca_pid; Orca is stopped, and waited for, when the test ends.
# MD5TEXT_ORCA_DEBUG=FILE keeps Orca's own log of events and speech there (it slows Orca).
launch_orca() {
  orca --user-prefs "$1" ${MD5TEXT_ORCA_DEBUG:+--debug-file "$MD5TEXT_ORCA_DEBUG"} >"$2" 2>&1 &
  orca_pid=$!
  disown # stopped below; the shell need not report how
  on_exit "stop_orca $orca_pid"
}

orca_ended() { [ ! -e "/proc/$1" ] || [ "$(cut -d ' ' -f 3 "/proc/$1/stat" 2>/dev/null)" = Z ]; }
# stop_orca PID: ends that Orca, waiting up to 10 s before killing it.
stop_orca() {
  local i
  kill "$1" 2>/dev/null || return 0
  for ((i = 0; i < 100; i++)); do
    orca_ended "$1" && return 0
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
}

# orca_idle PID: whether that Orca used no processor time for half a second.
orca_idle() {
  local before after
  before=$(cut -d ' ' -f 14,15 "/proc/$1/stat")
  sleep 0.5
  after=$(cut -d ' ' -f 14,15 "/proc/$1/stat")
  [ "$before" = "$after" ]
}
