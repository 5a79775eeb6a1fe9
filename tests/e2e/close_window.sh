# Sourced by the e2e tests. close_window CLOSER WINDOW PID: closes the window as its close
# button would (CLOSER sends WM_DELETE_WINDOW) and checks that the program PID then ends
# with exit code 0; on failure it calls the test's own `fail`.
close_window() {
  local status=0
  "$1" "$2"
  timeout 10 tail --pid="$3" -f /dev/null || fail "still running after its window was closed"
  wait "$3" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status after its window was closed"
}
