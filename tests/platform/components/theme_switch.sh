#!/usr/bin/env bash
# theme_switch.sh TEST-PROGRAM: runs the test of the theme switched at run time on the
# display it is given (under xvfb-run), with an X settings daemon serving GTK's theme
# name as a desktop's settings daemon does: Adwaita, until the test rewrites the file
# and sends the daemon SIGHUP.
set -euo pipefail
work=$(mktemp -d)
daemon=
cleanup() {
  [ -z "$daemon" ] || kill "$daemon" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
printf 'Net/ThemeName "Adwaita"\n' >"$work/xsettingsd.conf"
xsettingsd -c "$work/xsettingsd.conf" 2>"$work/xsettingsd.log" &
daemon=$!
for _ in $(seq 100); do
  grep -q "Took ownership" "$work/xsettingsd.log" && break
  sleep 0.05
done
grep -q "Took ownership" "$work/xsettingsd.log" || { cat "$work/xsettingsd.log" >&2; exit 1; }
MD5TEXT_XSETTINGS=$work/xsettingsd.conf MD5TEXT_XSETTINGSD=$daemon \
  "$1" --gtest_filter=EditThemes.FollowTheThemeSwitchedAtRunTime
