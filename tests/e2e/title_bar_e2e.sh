#!/usr/bin/env bash
# A double-click on the native window's title bar, as under GNOME: mutter nested in Xvfb,
# the program a Wayland client of it with XDG_CURRENT_DESKTOP=GNOME, the pointer moved
# and clicked with xdotool. Qt draws the frame itself there and picks its decoration by
# the desktop: where its Adwaita-like decoration is installed (Qt 6.8's qt6-wayland), the
# double-click asks the compositor to maximise the window and the window fills the screen;
# with its default one (Qt 6.4's), it asks nothing and the window keeps its size.
# First, with either, the window is whole: its designed outer size on the screen and in
# the window geometry the program gives the compositor (the Adwaita-like frame's shadow
# left out), and its lowest control, the button, answers a click at its designed place.
# Usage (inside an X session): title_bar_e2e.sh PATH-TO-md5text
set -euo pipefail
program=$1
test_name=title-bar
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
on_exit "rm -rf '$work'"
export XDG_RUNTIME_DIR=$work
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_WAYLAND_DECORATION
export XDG_CURRENT_DESKTOP=GNOME
eval "$(dbus-launch --sh-syntax)"
on_exit "kill $DBUS_SESSION_BUS_PID 2>/dev/null"

plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
# Each decoration's border and title bar: where the client area starts in the window.
if [ -e "$plugins/wayland-decoration-client/libadwaita.so" ]; then
  decoration=adwaita client_left=1 client_top=39
else
  decoration=default client_left=3 client_top=30
fi

: >"$work/client.log"
MUTTER_DEBUG_DUMMY_MODE_SPECS=512x320 start_mutter "$work/mutter.log" --nested --wayland \
  --no-x11 --wayland-display=wayland-title
wait_until "mutter's socket did not appear" mutter_socket_ready wayland-title "$work/mutter.log"
start_program env -u DISPLAY WAYLAND_DISPLAY=wayland-title WAYLAND_DEBUG=client "$program" \
  2>"$work/client.log"
observe() { grep -E 'wl_pointer[@#][0-9]*\.button|\.move\(|maximized' "$work/client.log" | tail -n 8; }
focused() { grep -q 'wl_keyboard[@#][0-9]*\.enter(' "$work/client.log"; }
wait_until "the window did not get the focus" focused
nested=$(xwininfo -root -tree | awk '/"mutter"/ { print $1; exit }')
# mutter draws the pointer where it last saw it, at its top-left corner if nowhere: in its
# bottom-right corner, all but the arrow's tip falls off the screen, and is not counted.
xdotool mousemove 511 319 sleep 0.2 mousemove 600 450

# light_box: the "WIDTHxHEIGHT+X+Y" of what is light on mutter's screen (the window: its
# frame and form; the background and the frame's shadow are dark).
light_box() {
  import -window "$nested" miff:- | convert - -alpha off -colorspace gray -threshold 50% \
    -fill black -draw 'rectangle 504,312 511,319' -format '%@' info:
}
# mutter fades a window in as it maps it, and until the fade is over the frame's edges are
# not yet light: the box is read until two readings in a row agree.
box=$(light_box)
settled() {
  local now
  now=$(light_box)
  [ "$now" = "$box" ] || { box=$now; false; }
}
wait_until "the window's picture did not settle" settled
IFS='x+' read -r w h x y <<<"$box"
echo "title-bar: decoration $decoration; the window ${w}x$h at ($x, $y)"

geometry=$(grep -o 'xdg_surface[@#][0-9]*\.set_window_geometry([^)]*)' "$work/client.log" | tail -n 1)
[ "${w}x$h" = 288x121 ] || fail "the window is ${w}x$h on the screen, not its designed 288x121"
[[ $geometry == *", 288, 121)" ]] ||
  fail "the window geometry given to the compositor is not 288x121: ${geometry:-none}"
# output: a digest of the output field's pixels, at its designed place (7, 32, 265 x 21).
output() {
  import -window "$nested" -crop "265x21+$((x + client_left + 7))+$((y + client_top + 32))" \
    rgb:- | md5sum
}
empty=$(output)
shown() { [ "$(output)" != "$empty" ]; }
# Near the button's bottom-right corner (it spans 8..82 x 56..80): a cut window ends above.
xdotool mousemove --sync "$((x + client_left + 80))" "$((y + client_top + 78))" click 1
wait_until "a click near the bottom of the button showed no digest" shown
echo "title-bar: the window is whole, 288x121 as designed, and its button answers a click"

# Twice, quickly, on the title bar left of the title: on neither button nor edge.
xdotool mousemove --sync "$((x + w / 4))" "$((y + 12))" click --repeat 2 --delay 80 1
if [ "$decoration" = adwaita ]; then
  asked() { grep -q 'xdg_toplevel[@#][0-9]*\.set_maximized()' "$work/client.log"; }
  wait_until "the double-click did not ask the compositor to maximise the window" asked
  echo "title-bar: a double-click on the title bar asked the compositor to maximise the window"
else
  # The client handles its events in order: once it has a key pressed after the clicks,
  # it has handled the clicks, and asked for whatever they asked.
  keys() { grep -c 'wl_keyboard[@#][0-9]*\.key(' "$work/client.log" || true; }
  keys_before=$(keys)
  more_keys() { [ "$(keys)" -gt "$keys_before" ]; }
  xdotool windowfocus --sync "$nested" key shift
  wait_until "a key pressed after the clicks did not reach the program" more_keys
  # A press on the title bar starts a move: the clicks were on it.
  grep -q 'xdg_toplevel[@#][0-9]*\.move(' "$work/client.log" || fail "the clicks missed the title bar"
  ! grep -q 'set_maximized()' "$work/client.log" || fail "the double-click maximised the window"
  [ "$(light_box)" = "${w}x$h+$x+$y" ] || fail "the window moved or changed size"
  echo "title-bar: a double-click on the title bar left the window as it was"
fi
