#!/usr/bin/env bash
# Drives the real program from outside, as a user would.
#
#   tva_e2e.sh TVA sortie|altf4   on the X display named by TVA_E2E_DISPLAY
#                                 (exit 77, skipped, when it is not set): finds
#                                 the window by its title, checks where it
#                                 opened and what it asked of the window
#                                 manager, types an amount and a rate, reads
#                                 the results through the clipboard, closes
#                                 with "Sortie" or Alt+F4, expects exit code 0.
#                                 "Sortie" is run with Qt options on the command
#                                 line, which the program must ignore.
#   tva_e2e.sh TVA nodisplay      with no display at all, and with a Wayland
#                                 socket that no compositor answers: one clear
#                                 line and exit code 1, not Qt's abort.
set -euo pipefail
exe=$1
how=$2

source "$(dirname "$0")/drive_window.sh"

# Runs the program with the environment given and expects it to refuse
# with one line about the display and exit code 1.
expect_refusal() {
  local what=$1 err rc=0
  shift
  err=$(mktemp)
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$exe" 2>"$err" >/dev/null || rc=$?
  local said
  said=$(cat "$err")
  rm -f "$err"
  [ "$rc" -eq 1 ] || fail "$what: exit code $rc, expected 1 (said: $said)"
  [ "$(wc -l <<<"$said")" -eq 1 ] || fail "$what: expected one line, got: $said"
  grep -qi display <<<"$said" || fail "$what: the line does not mention the display: $said"
  echo "ok, $what: $said"
}

if [ "$how" = nodisplay ]; then
  expect_refusal "no display"
  runtime=$(mktemp -d)
  trap 'rm -rf "$runtime"' EXIT
  # A socket whose compositor is gone: bound, never listened on.
  python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$runtime/wayland-stale"
  expect_refusal "a stale Wayland socket" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-stale
  expect_refusal "a missing Wayland socket" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-none
  expect_refusal "a stale Wayland socket by path" WAYLAND_DISPLAY="$runtime/wayland-stale"
  exit 0
fi

use_test_display

# Qt options that would put the window elsewhere (offscreen), mirror it
# (so that "Sortie" would not be where it is clicked) and restyle it: the
# program takes no options, so none of them may act.
args=()
[ "$how" = sortie ] && args=(-platform offscreen -reverse -style fusion)
"$exe" "${args[@]}" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wid=$(tva_window 10 "$pid")
echo "window $wid"

expect_centred "$wid"

# The frame: moved, maximized and closed, not resized by its edges, not
# minimized, never smaller than the form.
motif=$(xprop -id "$wid" _MOTIF_WM_HINTS)
[[ $motif == *"= 0x3, 0x34,"* ]] || fail "Motif hints: $motif"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
grep -q "minimum size: 346 by 94" <<<"$hints" || fail "size hints: $hints"
! grep -q "maximum size" <<<"$hints" || fail "a maximum size forbids maximizing: $hints"

# The application icon reaches the window manager in every size Qt passes
# on there (it leaves out those above 128 pixels).
icon=$(xprop -id "$wid" _NET_WM_ICON | grep -o "Icon ([0-9]* x [0-9]*)" | tr -d '\n')
[ "$icon" = "Icon (16 x 16)Icon (32 x 32)Icon (48 x 48)Icon (64 x 64)Icon (128 x 128)" ] ||
  fail "window icons: $icon"

# The window takes the keyboard on its own, with the focus in TTC.
for _ in $(seq 50); do [ "$(xdotool getwindowfocus)" = "$wid" ] && break; sleep 0.1; done
[ "$(xdotool getwindowfocus)" = "$wid" ] || fail "the window did not take the keyboard focus"

case $how in
  sortie) ttc=120 rate=20 ht=100.000 part=20.000 ;;
  altf4) ttc=100 rate=5,5 ht=94.787 part=5.213 ;;
  *) fail "unknown way of closing: $how" ;;
esac
if [ "$how" = altf4 ]; then
  # TTC pasted as a spreadsheet cell copies it, with a line end: the field
  # keeps the amount before it.
  printf '%s\r\n' "$ttc" | xclip -selection clipboard
  xdotool key ctrl+v
else
  xdotool type --delay 30 "$ttc"
fi
xdotool key Return
xdotool type --delay 30 "$rate"
expect_next_field HT "$ht"
expect_next_field "Part TVA" "$part"
echo "TTC $ttc, TVA % $rate: HT $ht, Part TVA $part"

close_by "$how" "$pid"
trap - EXIT
