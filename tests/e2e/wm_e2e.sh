#!/usr/bin/env bash
# The window's frame under a real X11 window manager, which the test starts
# on the display the end-to-end tests share (TVA_E2E_DISPLAY):
#
#   wm_e2e.sh TVA mutter|metacity|xfwm4|openbox|kwin
#
# Edge and corner drags on the frame (xdotool) leave the size as designed;
# maximize and restore through _NET_WM_STATE and through the title bar's
# button give the whole work area, then the design size again; a minimize
# request leaves the window shown; the close box and Alt+F4 end the program
# with exit code 0. Skipped (exit 77) when the display is not given, when
# the window manager is not installed or does not start.
set -euo pipefail
exe=$1
wm=$2

fail_context=$wm
source "$(dirname "$0")/drive_window.sh"
use_test_display

# Each window manager: its program, how it names itself, and where its
# title bar's buttons are (the centre of close and of maximize, in pixels
# left of the frame's right edge), in its default theme with the buttons
# laid out as ":minimize,maximize,close" where that is a setting.
case $wm in
  mutter) cmd=(mutter --x11 --replace --sm-disable) name=Mutter close_at=21 max_at=63 ;;
  metacity) cmd=(metacity --replace) name=Metacity close_at=21 max_at=63 ;;
  xfwm4) cmd=(xfwm4 --replace --compositor=off) name=Xfwm4 close_at=14 max_at=36 ;;
  openbox) cmd=(openbox --replace --sm-disable) name=Openbox close_at=12 max_at=31 ;;
  kwin) cmd=(kwin_x11 --replace) name=KWin close_at=16 max_at=42 ;;
  *) fail "no window manager called $wm" ;;
esac
command -v "${cmd[0]}" >/dev/null || { echo "SKIPPED: ${cmd[0]} is not installed"; exit 77; }
for tool in wmctrl dbus-run-session xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

# The window manager runs with settings, a session bus and folders of its
# own; KWin without compositing, which Xvfb cannot do.
scratch=$(mktemp -d)
wm_pid="" tva_pid=""
# What the window manager's session bus started on demand (KWin's
# kglobalaccel5, which holds the display's global key grabs, Alt+F4 among
# them) outlives the bus: those processes are known by the private runtime
# folder in their environment, and ended by their ids.
started_here() {
  local environ
  for environ in /proc/[0-9]*/environ; do
    grep -qzx "XDG_RUNTIME_DIR=$scratch/run" "$environ" 2>/dev/null || continue
    environ=${environ#/proc/}
    echo "${environ%/environ}"
  done
}
cleanup() {
  [ -z "$tva_pid" ] || kill "$tva_pid" 2>/dev/null || true
  [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  local pid name
  for pid in $(started_here); do kill "$pid" 2>/dev/null || true; done
  # A window manager that is made to end leaves its properties on the root
  # window (_NET_SUPPORTED among them): the programs of the next tests
  # would take the display for one with a window manager, and ask a window
  # manager that is gone for the focus. The display is left as it was.
  if [ -f "$scratch/root.before" ]; then
    root_properties | while read -r name; do
      grep -qx "$name" "$scratch/root.before" || xprop -root -remove "$name"
    done
  fi
  rm -rf "$scratch"
}
root_properties() { xprop -root | sed -n 's/^\([A-Za-z_0-9]*\)(.*/\1/p' | sort -u; }
trap cleanup EXIT
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
  XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/run GSETTINGS_BACKEND=keyfile KWIN_COMPOSE=N
mkdir -p "$HOME" "$XDG_CONFIG_HOME/glib-2.0/settings" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# GNOME's button layout, which mutter and metacity read: a maximize
# button (GNOME shows only close by default), and minimize, which the
# window must not get.
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<'EOF'
[org/gnome/desktop/wm/preferences]
button-layout=':minimize,maximize,close'
EOF

root_properties >"$scratch/root.before"
log=$scratch/wm.log
dbus-run-session -- sh -c 'echo $$ >"$1"; shift; exec "$@"' sh "$scratch/wm.pid" "${cmd[@]}" >"$log" 2>&1 &
for _ in $(seq 50); do [ -s "$scratch/wm.pid" ] && break; sleep 0.1; done
wm_pid=$(cat "$scratch/wm.pid" 2>/dev/null || true)

# Running once its check window carries its name (a window manager that
# went before leaves the root's property behind, not the window).
running_name() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | sed -n 's/.*= "\(.*\)"$/\1/p'
}
for _ in $(seq 200); do
  [ "$(running_name || true)" = "$name" ] && break
  [ -n "$wm_pid" ] && kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$(running_name || true)" != "$name" ]; then
  echo "SKIPPED: $wm did not start within 20 s; it said:"
  tail -n 15 "$log"
  exit 77
fi
echo "$wm runs as \"$name\""

# Waits up to 10 s for CONDITION (a command) to hold; else says WHAT and
# returns 1.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
  say_failure "$what"
  return 1
}

# Each behaviour's result, for the summary line; the test fails when one
# failed. A behaviour that depends on one that failed is not tried.
results=()
failed=0
result() {
  results+=("$1 $2")
  [ "$2" = ok ] || failed=1
}

# The client area's place and size (X Y W H), and the frame's outer window.
client_geometry() {
  xwininfo -id "$wid" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /^ *Width:/{w=$2} /^ *Height:/{h=$2} END{print x, y, w, h}'
}
frame_window() {
  local w=$wid parent
  while :; do
    parent=$(xwininfo -id "$w" -tree | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    xwininfo -id "$parent" | grep -q '(the root window)' && { echo "$w"; return; }
    w=$parent
  done
}
size_is() { [ "$(client_geometry | cut -d' ' -f3-)" = "$1 $2" ]; }
state_has() { xprop -id "$wid" _NET_WM_STATE | grep -q "$1"; }
managed() {
  xprop -id "$wid" WM_STATE 2>/dev/null | grep -q 'window state: Normal' &&
    xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}
design() { size_is 346 94; }
maximized() {
  state_has _NET_WM_STATE_MAXIMIZED_HORZ && state_has _NET_WM_STATE_MAXIMIZED_VERT &&
    [ "$(client_geometry | cut -d' ' -f3)" -ge $((screen_w - left - right)) ]
}
# Restored: not maximized, at the place and size it had before (X Y W H).
restored_to() { ! state_has _NET_WM_STATE_MAXIMIZED && [ "$(client_geometry)" = "$1" ]; }
shown() { managed && ! state_has _NET_WM_STATE_HIDDEN; }
window_focused() { [ "$(xdotool getwindowfocus)" = "$wid" ]; }

# The program's window that the window manager manages, in wid: the first
# one seen is not always it (under mutter 48 it is not).
framed() {
  local window
  for window in $(visible_windows --all --pid "$tva_pid" --name "$TVA_WINDOW_TITLE_PATTERN"); do
    wid=$window
    managed && return 0
  done
  return 1
}

# Starts the program and finds its window, managed by the window manager.
start_tva() {
  "$exe" &
  tva_pid=$!
  tva_window 10 "$tva_pid" >/dev/null
  wait_for "the window manager never framed the window" framed || exit 1
  wait_for "the window opened at $(client_geometry), not 346 x 94" design || exit 1
  read -r left right top bottom < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  frame=$(frame_window)
  read -r screen_w screen_h < <(xdotool getdisplaygeometry)
}

# The frame's title bar: the point PIXELS left of its right edge, halfway
# down the title.
title_point() {
  local x y w h
  read -r x y w h < <(client_geometry)
  echo $((x + w + right - $1)) $((y - top / 2))
}

start_tva
echo "window $wid, frame $frame, extents $left $right $top $bottom"

# Waits until the window manager has handled everything sent before: it
# handles events and requests in order, so once a state asked for now
# shows, so has all that came before it.
wm_sync() {
  wmctrl -i -r "$wid" -b add,above
  wait_for "the window manager did not answer" state_has _NET_WM_STATE_ABOVE || return 1
  wmctrl -i -r "$wid" -b remove,above
  wait_for "the window manager did not answer" not state_has _NET_WM_STATE_ABOVE
}
not() { ! "$@"; }

# Edge and corner drags by the mouse on the frame's outer window, from its
# last pixel: while the button is down and after, the window keeps its
# size (one pixel of height for a moment, the size hints' allowance).
drag_frame() {
  local what=$1 px=$2 py=$3 dx=$4 dy=$5 during
  pointer_to "$px" "$py"
  xdotool mousedown 1
  xdotool mousemove "$((px + dx / 2))" "$((py + dy / 2))"
  xdotool mousemove --sync "$((px + dx))" "$((py + dy))"
  wm_sync || { xdotool mouseup 1; return 1; }
  during=$(client_geometry | cut -d' ' -f3-)
  xdotool mouseup 1
  wm_sync || return 1
  case $during in
    "346 94" | "346 95") ;;
    *)
      say_failure "$what: the window took ${during/ /x} while dragged"
      wait_for "$what: the window kept $(client_geometry | cut -d' ' -f3-)" design || true
      return 1
      ;;
  esac
  wait_for "$what: the window kept $(client_geometry | cut -d' ' -f3-) after the drag" design || return 1
  echo "ok, $what: the size stays 346x94 (${during/ /x} while dragged)"
}
# Drags from two sets of points: the frame's outer window's last pixels
# on the right and at the bottom, and where that window reaches beyond
# the drawn frame (mutter's and metacity's input-only resize borders), two
# pixels out from the drawn frame. Prints "EDGE_X EDGE_Y MID_X MID_Y" for
# each set.
edge_points() {
  local x y w h fx fy fw fh mid_x mid_y
  read -r x y w h < <(client_geometry)
  read -r fx fy fw fh < <(xwininfo -id "$frame" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /^ *Width:/{w=$2} /^ *Height:/{h=$2} END{print x, y, w, h}')
  mid_x=$((x - left + (w + left + right) / 2)) mid_y=$((y - top + (h + top + bottom) / 2))
  echo "$((fx + fw - 1)) $((fy + fh - 1)) $mid_x $mid_y outer"
  if [ $((fx + fw - 1)) -gt $((x + w + right + 1)) ] || [ $((fy + fh - 1)) -gt $((y + h + bottom + 1)) ]; then
    echo "$((x + w + right + 1)) $((y + h + bottom + 1)) $mid_x $mid_y drawn"
  fi
}
drags() {
  local edge_x edge_y mid_x mid_y which status=0
  while read -r edge_x edge_y mid_x mid_y which; do
    drag_frame "corner drag ($which)" "$edge_x" "$edge_y" 100 60 || status=1
    drag_frame "bottom edge drag ($which)" "$mid_x" "$edge_y" 0 60 || status=1
    drag_frame "right edge drag ($which)" "$edge_x" "$mid_y" 100 0 || status=1
  done < <(edge_points)
  return $status
}
if drags; then
  result "edge drag" ok
else
  result "edge drag" FAIL
  # The design size asked for again, so that maximize and restore are
  # judged on their own.
  wmctrl -i -r "$wid" -e 0,-1,-1,346,94
  wait_for "the design size could not be set again" design || exit 1
fi

# Maximize and restore as pagers and taskbars ask (_NET_WM_STATE), then
# through the title bar's maximize button, whose place moves with the
# frame's right edge.
maximize_restore() {
  local how=$1 bx by before
  before=$(client_geometry)
  if [ "$how" = _NET_WM_STATE ]; then
    wmctrl -i -r "$wid" -b add,maximized_vert,maximized_horz
  else
    read -r bx by < <(title_point "$max_at")
    pointer_to "$bx" "$by" && xdotool click 1
  fi
  if ! wait_for "not maximized by $how: $(client_geometry)" maximized; then
    result "maximize ($how)" FAIL
    return
  fi
  echo "ok, maximized by $how: $(client_geometry)"
  result "maximize ($how)" ok
  if [ "$how" = _NET_WM_STATE ]; then
    wmctrl -i -r "$wid" -b remove,maximized_vert,maximized_horz
  else
    # Clicked once the window manager has drawn the maximized frame.
    wm_sync || true
    read -r bx by < <(title_point "$max_at")
    pointer_to "$bx" "$by" && xdotool click 1
  fi
  if wait_for "not restored by $how to $before: $(client_geometry)" restored_to "$before"; then
    echo "ok, restored by $how: $(client_geometry)"
    result "restore ($how)" ok
  else
    result "restore ($how)" FAIL
    wmctrl -i -r "$wid" -b remove,maximized_vert,maximized_horz
  fi
}
maximize_restore _NET_WM_STATE
maximize_restore button

# A minimize request (what a minimize button or a taskbar sends). The
# window manager handles requests in order: once the request after it has
# acted, so has the minimize; the window must then be shown, at once or
# when it has taken the minimize back.
xdotool windowminimize "$wid"
wmctrl -i -r "$wid" -b add,above
if wait_for "the window manager did not act on the request after the minimize" state_has _NET_WM_STATE_ABOVE &&
  wait_for "minimized" shown; then
  if xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MINIMIZE; then
    echo "ok, minimize: offered by $wm, taken back by the window"
  else
    echo "ok, minimize: not offered"
  fi
  result minimize ok
else
  result minimize FAIL
  wmctrl -i -a "$wid"
  wait_for "the window stayed minimized" shown || true
fi
wmctrl -i -r "$wid" -b remove,above

# The close box, then Alt+F4 on a second start. The program must end with
# exit code 0.
closed_by() {
  local status=0
  ended_with_0 "$tva_pid" "$1" || { say_failure "$ended_why"; status=1; }
  tva_pid=""
  return $status
}
wm_sync || true
read -r bx by < <(title_point "$close_at")
pointer_to "$bx" "$by" && xdotool click 1
if closed_by "the close box at $bx,$by"; then result "close box" ok; else result "close box" FAIL; fi
start_tva
wait_for "the window did not take the keyboard focus" window_focused || true
xdotool key alt+F4
if closed_by Alt+F4; then result Alt+F4 ok; else result Alt+F4 FAIL; fi

summary=$(printf '%s, ' "${results[@]}")
echo "$wm: ${summary%, }"
exit $failed
