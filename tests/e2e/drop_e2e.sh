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

# Waits up to 10 s for the drag source to say LINE (drag_source.cpp) after
# its first FROM lines on standard error; fails with all it said instead.
# Leaves in said_lines how many lines it had said then.
source_says() {
  local from=$1 line=$2
  for _ in $(seq 100); do
    if tail -n "+$((from + 1))" "$scratch/said" | grep -qxF "$line"; then
      said_lines=$(wc -l <"$scratch/said")
      return 0
    fi
    sleep 0.1
  done
  fail "dragging '$text': the source did not say \"$line\" within 10 s; it said: $(tr '\n' '|' <"$scratch/said")"
}

# Drags TEXT ("\n" for a line break) from a new source onto TTC of a new
# window, and expects TTC to answer ACTION while the text is over it, the
# source to hear ACTION from the drop, and TTC to read TTC after. Each step
# waits for the one before: the drag has the pointer, the source's own
# window has answered (with another action than TTC must), TTC has answered;
# only then is the button released.
drag_case() {
  local text=$1 action=$2 ttc=$3 own=move wid tva_pid source_pid heard
  [ "$action" = move ] && own=copy
  "$exe" & tva_pid=$!
  pids+=("$tva_pid")
  wid=$(tva_window 10 "$tva_pid")
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  : >"$scratch/said"
  "$source_exe" "$text" "$own" >"$scratch/heard" 2>"$scratch/said" & source_pid=$!
  pids+=("$source_pid")
  find_window 10 --all --pid "$source_pid" --name '^tva drag source$' >/dev/null || fail "no drag source window"
  # Past Qt's start distance inside the source's window (at 0, 0, 120 x 40).
  xdotool mousemove --sync 60 20 mousedown 1 mousemove --sync 75 25
  source_says 0 dragging
  xdotool mousemove --sync 80 28
  source_says 0 "over: $own"
  # Straight onto TTC's middle, in the form's place: 6, 26, 80 x 23.
  xdotool mousemove --sync $((X + 46)) $((Y + 37))
  source_says "$said_lines" "over: $action"
  xdotool mouseup 1
  for _ in $(seq 100); do [ -s "$scratch/heard" ] && break; sleep 0.1; done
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
  echo "ok, dragging '$text': TTC answered $action, the source heard $action, TTC reads '${ttc}'"
}

drag_case '240' move 240
drag_case '120\n' copy 120
drag_case '12\n7' copy 12
drag_case '\n120' ignore ''
