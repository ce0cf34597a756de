# Checks shared by the end-to-end tests that drive the program's window
# from outside with xdotool (tests/e2e on Linux, tests/windows under Wine,
# the package test's start of the installed program). Sourced.

# The window's title, as the program sets it, and as the pattern that
# xdotool search --name takes (a regular expression) for exactly that title.
TVA_WINDOW_TITLE=' TVA - v.1.7 by Marelune'
TVA_WINDOW_TITLE_PATTERN="^${TVA_WINDOW_TITLE//./\\.}\$"

# fail MESSAGE: says "FAIL: MESSAGE" on standard error, with the case in
# brackets when the test names one in fail_context, and ends the test. A
# test may define its own before sourcing this file.
say_failure() { echo "FAIL${fail_context:+ ($fail_context)}: $*" >&2; }
declare -F fail >/dev/null || fail() {
  say_failure "$@"
  exit 1
}

# Points the test at the X display the end-to-end tests share
# (TVA_E2E_DISPLAY), or skips it (exit 77) when there is none. The program
# gets that display whatever the caller's session uses.
use_test_display() {
  if [ -z "${TVA_E2E_DISPLAY:-}" ]; then
    echo "TVA_E2E_DISPLAY is not set: skipped"
    exit 77
  fi
  export DISPLAY=$TVA_E2E_DISPLAY
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

# The visible windows that xdotool search ARGS finds, one id a line, none
# at all included. xdotool gives up on a whole search with an X error
# (BadWindow) when a window goes while it walks the window tree, as it does
# whenever some program on the display closes a window meanwhile: such a
# search is made again.
visible_windows() {
  local found
  for _ in $(seq 50); do
    found=$(xdotool search --onlyvisible "$@" 2>&1) || true
    if ! grep -q '^X Error' <<<"$found"; then
      grep -E '^[0-9]+$' <<<"$found" || true
      return 0
    fi
    sleep 0.1
  done
  fail "xdotool search $*: an X error at every try"
}

# Waits up to SECONDS for a visible window that xdotool search ARGS finds,
# and prints the ids of all it finds then; fails (status 1) when none came.
find_windows() {
  local seconds=$1 found
  shift
  local deadline=$((SECONDS + seconds))
  while :; do
    found=$(visible_windows "$@") || return 1
    [ -z "$found" ] || { echo "$found"; return 0; }
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The first of find_windows' windows.
find_window() {
  local found
  found=$(find_windows "$@") || return 1
  echo "${found%%$'\n'*}"
}

# Waits up to SECONDS for the program's window, by its title (and of the
# process PID when given), and prints its id; fails when none came. xdotool
# takes a window that meets any one of its conditions unless told --all.
tva_window() {
  local seconds=$1 pid=${2:-}
  find_window "$seconds" --all ${pid:+--pid "$pid"} --name "$TVA_WINDOW_TITLE_PATTERN" ||
    fail "no window titled \"$TVA_WINDOW_TITLE\" within $seconds s"
}

# The window, found on a display without a window manager, is the form's
# client area (346 x 94), centred on the screen by integer division. Leaves
# its place in X and Y.
expect_centred() {
  local wid=$1 screen_w screen_h
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  read -r screen_w screen_h < <(xdotool getdisplaygeometry)
  [ "$WIDTH" -eq 346 ] && [ "$HEIGHT" -eq 94 ] || fail "size ${WIDTH}x$HEIGHT"
  [ "$X" -eq $(((screen_w - 346) / 2)) ] && [ "$Y" -eq $(((screen_h - 94) / 2)) ] ||
    fail "at $X,$Y on a ${screen_w}x$screen_h screen"
}

# Tab to the next field (or the keys given after the expected text), which
# selects its whole text, copy it, and wait for the clipboard to hold the
# expected text (the program copies once it has worked through the keys
# before). A Windows program's clipboard text may end its lines with "\r\n".
expect_next_field() {
  local name=$1 expected=$2 got=""
  shift 2
  [ $# -gt 0 ] || set -- Tab
  xdotool key "$@" ctrl+c
  for _ in $(seq 50); do
    got=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true)
    [ "$got" = "$expected" ] && return 0
    sleep 0.1
  done
  fail "$name shows '$got', expected $expected"
}

# Whether the program, started in the background as PID, ends within 15 s
# of WHAT with exit code 0. When not, leaves why in ended_why, and stops
# the program if it still runs.
ended_with_0() {
  local pid=$1 what=$2 rc=0
  for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    ended_why="still running 15 s after $what"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || { ended_why="exit code $rc after $what"; return 1; }
  echo "closed by $what, exit code 0"
}

# The same, or the test fails.
wait_exit() { ended_with_0 "$@" || fail "$ended_why"; }

# Moves the pointer to X, Y and waits until it is there. xdotool's --sync
# waits for a motion event, which never comes when the pointer is already
# there (the last test clicked the same spot): it would sit out its own
# time-out.
pointer_to() {
  local at
  at=$(xdotool getmouselocation | sed -E 's/^x:([0-9]+) y:([0-9]+).*/\1 \2/')
  if [ "$at" = "$1 $2" ]; then return 0; fi
  xdotool mousemove --sync "$1" "$2"
}

# Closes the window, its client area at X, Y, the way HOW names: "sortie"
# clicks the button at its place in the form, "altf4" presses Alt+F4. The
# program, PID, must then end with exit code 0.
close_by() {
  local how=$1 pid=$2
  case $how in
    sortie) pointer_to $((X + 308)) $((Y + 73)) && xdotool click 1 ;;
    altf4) xdotool key alt+F4 ;;
    *) fail "no way of closing called $how" ;;
  esac
  wait_exit "$pid" "$how"
}
