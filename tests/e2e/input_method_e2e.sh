#!/usr/bin/env bash
# A real input method, IBus with libpinyin or fcitx5 with its pinyin, in a session bus of
# its own, typed into as a Chinese user types, into our field and into Qt's line edit
# beside it (input_method_fields):
# - composing at the end of a text wider than the field: what is drawn (the text being
#   composed and the cursor) is what Qt's line edit draws, and the candidate window, where
#   the framework shows one, opens at the same place under each field, within its span
#   (on a screen wide enough that the window is not pushed back from its edge);
# - Ctrl+Z during a composition keeps it in both: the typing before it is undone and the
#   next Space commits the composition.
# Usage (inside an X session):
#   input_method_e2e.sh PATH-TO-md5text PATH-TO-input_method_fields ibus|fcitx5
# (the program itself is not started: its window has no second field to compare with).
set -euo pipefail
if [ -z "${INPUT_METHOD_E2E_BUS:-}" ]; then # a session bus of its own, gone when it ends
  INPUT_METHOD_E2E_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
fields=$2
framework=$3
test_name="input method e2e ($framework)"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
on_exit "rm -rf '$work'"
export HOME=$work # the frameworks' settings and caches, made afresh
private_runtime_dir
start_window_manager

wide='the quick brown fox jumps over the lazy dog and runs far away'
ours=(100 18)   # our field at 8,8 265x21
theirs=(100 50) # Qt's line edit at 8,40 265x21

# The framework: started, and ready to be switched on and off in the focused field.
case $framework in
  fcitx5)
    mkdir -p "$HOME/.config/fcitx5"
    cat >"$HOME/.config/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
PROFILE
    fcitx5 >"$work/framework.log" 2>&1 &
    on_exit "kill $! 2>/dev/null"
    # Its name on the bus, before anything asks for it (which would start a second one).
    owned() {
      dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q true
    }
    wait_until "fcitx5 did not start" owned
    export QT_IM_MODULE=fcitx
    # Asked again on each try (a "$(...)" in wait_until's arguments would be asked once):
    # right after a click the field's input context may not have reached fcitx5 yet (0).
    state_is() { [ "$(fcitx5-remote)" = "$1" ]; }
    im_on() { fcitx5-remote -o; wait_until "pinyin was not switched on" state_is 2; }
    im_off() { fcitx5-remote -c; wait_until "pinyin was not switched off" state_is 1; }
    candidates() { xdotool search --onlyvisible --name '^Fcitx5 Input Window$' 2>/dev/null | head -n 1 || true; }
    leave_field() { :; } # nothing needed before the next field is clicked
    im_state() { fcitx5-remote; }
    ;;
  ibus)
    # Its own settings held in memory, the GTK panel for the candidate window, no XIM.
    ibus-daemon --xim=false --config=/usr/libexec/ibus-memconf --panel=/usr/libexec/ibus-ui-gtk3 \
      --emoji-extension=disable --replace >"$work/framework.log" 2>&1 &
    on_exit "kill $! 2>/dev/null"
    # Up once it has written its address and answers on it; Qt's IBus context reads the
    # address as the program starts.
    ibus_up() { ibus address 2>/dev/null | grep -q '^unix:' && ibus engine xkb:us::eng 2>/dev/null; }
    wait_until "ibus-daemon did not start" ibus_up
    export QT_IM_MODULE=ibus
    # The engine's first start may take longer than ibus waits: asked again until it is on.
    engine_is() { [ "$(ibus engine 2>/dev/null)" = "$1" ] || { ibus engine "$1" 2>/dev/null && false; }; }
    im_on() { wait_until "libpinyin was not switched on" engine_is libpinyin; }
    im_off() { wait_until "libpinyin was not switched off" engine_is xkb:us::eng; }
    candidates() { xdotool search --onlyvisible --name '^ibus-ui-gtk3$' 2>/dev/null | head -n 1 || true; }
    # Off, and the candidate window gone, before the next field is clicked: after a commit
    # IBus 1.5.32's panel (Debian 13) keeps an empty candidate window open under the cursor,
    # in either field, where it covers the field below and takes the click.
    no_candidates() { [ -z "$(candidates)" ]; }
    leave_field() { im_off; wait_until "the candidate window stayed open" no_candidates; }
    im_state() { ibus engine; }
    ;;
  *) fail "unknown framework '$framework' (known: ibus, fcitx5)" ;;
esac
# What a failed wait shows: the fields' last texts, the input method's state (fcitx5-remote:
# 0 no input context focused, 1 off, 2 on; IBus: the engine) and the framework's last words.
observe() {
  tail -n 3 "$work/fields.log"
  echo "input method state: $(im_state 2>&1)"
  tail -n 5 "$work/framework.log"
}

start_program "$fields" "$wide" >"$work/fields.log" 2>&1
# Searched again and again rather than with --sync: a window that goes while xdotool walks
# the tree (the IBus panel's come and go as it starts) ends xdotool with an X error.
fields_shown() { win=$(xdotool search --onlyvisible --name '^Fields$' 2>/dev/null | head -n 1) && [ -n "$win" ]; }
wait_until "no window named Fields appeared" fields_shown
xdotool windowfocus --sync "$win"

# field_picture FILE Y: the pixels inside the frame of the field at Y in the window, once
# they have settled (three pictures 0.3 s apart alike: the cursor does not blink), and the
# candidate window with them.
field_picture() {
  local y=$(($2 == 18 ? 8 : 40)) previous=$work/previous.png alike=0
  import -window "$win" -crop "265x21+8+$y" +repage "$previous"
  for _ in $(seq 30); do
    sleep 0.3
    import -window "$win" -crop "265x21+8+$y" +repage "$1"
    if [ "$(compare -metric AE "$previous" "$1" null: 2>&1 || true)" = 0 ]; then
      alike=$((alike + 1))
      [ "$alike" -lt 2 ] || return 0
    else
      alike=0
      cp "$1" "$previous"
    fi
  done
  fail "the field at $2 kept changing"
}
# geometry WINDOW: prints its "x y width height" on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# Composing at the end of the wide text, in each field in turn.
declare -A drawn candidate
for field in ours theirs; do
  declare -n at=$field
  xdotool mousemove --window "$win" "${at[0]}" "${at[1]}" click 1
  im_off
  xdotool key End
  im_on
  xdotool type --delay 60 nihao
  field_picture "$work/$field.png" "${at[1]}"
  drawn[$field]=$work/$field.png
  popup=$(candidates)
  candidate[$field]=
  [ -z "$popup" ] || candidate[$field]=$(geometry "$popup")
  xdotool key Escape
  leave_field
  unset -n at
done
differ=$(compare -metric AE "${drawn[ours]}" "${drawn[theirs]}" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "composing at the end of a long text: $differ pixels differ from Qt's line edit"
read -r wx _ < <(geometry "$win")
if [ -n "${candidate[ours]}" ] || [ -n "${candidate[theirs]}" ]; then
  read -r ox oy _ <<<"${candidate[ours]:-none}"
  read -r tx ty _ <<<"${candidate[theirs]:-none}"
  if [ "$ox" != "$tx" ] || [ "$((oy + 32))" != "$ty" ]; then
    fail "the candidate window opened at $ox,$oy under ours, at $tx,$ty under Qt's line edit"
  fi
  if [ "$ox" -lt "$((wx + 8))" ] || [ "$ox" -ge "$((wx + 8 + 265))" ]; then
    fail "the candidate window opened at x $ox, outside the field's span $((wx + 8))-$((wx + 272))"
  fi
fi

# Ctrl+Z while composing: the typing undone, the composition kept and committed by Space.
for field in ours theirs; do
  declare -n at=$field
  xdotool mousemove --window "$win" "${at[0]}" "${at[1]}" click 1
  im_off
  xdotool key ctrl+a BackSpace
  xdotool type --delay 60 'say '
  wait_until "$field: the typing did not arrive" grep -qx "$field: say " "$work/fields.log"
  im_on
  xdotool type --delay 60 nihao
  sleep 0.5
  xdotool key ctrl+z
  sleep 0.5
  xdotool key space
  wait_until "$field: nothing was committed after Ctrl+Z" \
    sh -c "tail -n 1 '$work/fields.log' | grep -q '^$field: .*[^ ]\$'"
  leave_field
  unset -n at
done
last() { grep "^$1: " "$work/fields.log" | tail -n 1 | cut -d ' ' -f 2-; }
[ "$(last ours)" = "$(last theirs)" ] ||
  fail "after Ctrl+Z during a composition ours holds '$(last ours)', Qt's line edit '$(last theirs)'"
# libpinyin keeps Ctrl+Z to itself while composing; fcitx5's pinyin lets it through.
case $framework in
  ibus) kept='say 你好' ;;
  fcitx5) kept='你好' ;;
esac
[ "$(last ours)" = "$kept" ] ||
  fail "Ctrl+Z during a composition: ours holds '$(last ours)', expected '$kept'"

echo "$test_name: composing at the end of a long text drawn as Qt's line edit draws it" \
  "(candidate window ${candidate[ours]:-none} under ours, ${candidate[theirs]:-none} under" \
  "Qt's line edit, the window at $wx); Ctrl+Z kept the composition: '$(last ours)'"
