#!/usr/bin/env bash
# scripts/screenshot on the program just built, every part: under openbox, and on nested
# mutter natively and through XWayland. The script checks each picture whole before it
# writes it; this checks that each was written, at the framed window's size (288x121) or
# at mutter's screen's (512x320), so the script cannot break unseen. It brings its own
# displays.
# Usage: screenshot_e2e.sh PATH-TO-md5text
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
test_name=screenshot
# shellcheck source=lib.sh
source "$here/lib.sh"

dir=$(mktemp -d)
on_exit "rm -rf '$dir'"
"$here/../../scripts/screenshot" "$program" "$dir" >/dev/null || fail "scripts/screenshot failed"
for picture in screenshot.png:288x121 wayland-native.png:512x320 wayland-xwayland.png:512x320; do
  file=${picture%:*} size=${picture#*:}
  [ -f "$dir/$file" ] || fail "no $file written"
  got=$(identify -format '%wx%h' "$dir/$file")
  [ "$got" = "$size" ] || fail "$file is $got, not $size"
done
echo "screenshot: the window under openbox, and on mutter natively and through XWayland, each whole"
