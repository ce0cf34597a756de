#!/usr/bin/env bash
# Text dragged from another program into TTC, on the X display named by
# TVA_E2E_DISPLAY (exit 77, skipped, when it is not set):
#
#   drop_e2e.sh TVA DRAG_SOURCE
#
# DRAG_SOURCE offers its text to be copied or moved and asks for a move;
# the mouse drags it with xdotool onto TTC. What the drop tells the source
# decides whether it deletes its text: a move only when TTC took all of it.
set -euo pipefail
exe=$1
source_exe=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/drive_window.sh"

use_test_display

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  xdotool mouseup 1 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Drags TEXT ("\n" for a line break) from a new source onto TTC of a new
# window, and expects the source to hear ACTION and TTC to read TTC after.
drag_case() {
  local text=$1 action=$2 ttc=$3 wid sid tva_pid source_pid heard
  "$exe" & tva_pid=$!
  pids+=("$tva_pid")
  wid=$(find_window 10 --pid "$tva_pid" --name '^ TVA - v\.1\.7 by Marelune$') || fail "no window"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  "$source_exe" "$text" >"$scratch/heard" & source_pid=$!
  pids+=("$source_pid")
  sid=$(find_window 10 --pid "$source_pid" --name '^tva drag source$') || fail "no drag source window"
  # TTC's middle, in the form's place: 6, 26, 80 x 23.
  local tx=$((X + 46)) ty=$((Y + 37))
  xdotool mousemove --sync 60 20 mousedown 1
  for step in 1 2 3 4; do xdotool mousemove --sync $((60 + step * 10)) $((20 + step * 5)); sleep 0.1; done
  for step in 1 2 3 4 5; do
    xdotool mousemove --sync $((tx - 25 + step * 5)) $((ty - 5 + step)); sleep 0.1
  done
  sleep 0.3
  xdotool mouseup 1
  for _ in $(seq 50); do [ -s "$scratch/heard" ] && break; sleep 0.1; done
  heard=$(cat "$scratch/heard")
  [ "$heard" = "$action" ] || fail "dragging '$text': the source heard '$heard', expected $action"
  # What TTC holds, with the keyboard given back to the window (the source
  # took it for the drag); "7" typed after when it should hold nothing.
  xdotool windowfocus --sync "$wid"
  if [ -z "$ttc" ]; then
    xdotool type 7
    expect_next_field TTC 7 ctrl+a
  else
    expect_next_field TTC "$ttc" ctrl+a
  fi
  kill "$tva_pid" "$source_pid" 2>/dev/null || true
  wait "$tva_pid" "$source_pid" 2>/dev/null || true
  echo "ok, dragging '$text': the source heard $action, TTC reads '${ttc}'"
}

drag_case '240' move 240
drag_case '120\n' copy 120
drag_case '12\n7' copy 12
drag_case '\n120' ignore ''
