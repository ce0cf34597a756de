#!/usr/bin/env bash
# Drives tva.exe under Wine from outside, as a user would; run by
# scripts/test-windows, which gives it an X display, a Wine prefix with its
# server running, and the frame probe.
#
#   tva_wine_e2e.sh TVA.EXE FRAME_PROBE.EXE sortie|altf4
#       Wine windows straight on the X display: finds the window by its
#       title, checks that it opened centred, types amounts and reads the
#       results back through the clipboard, switches modes, closes with
#       "Sortie" or Alt+F4 and expects exit code 0.
#   tva_wine_e2e.sh TVA.EXE FRAME_PROBE.EXE desktop|desktop-150|desktop-200 [SCREENSHOT.png]
#       Inside a Wine virtual desktop, where Wine draws the Windows frame
#       itself: the edges do not resize, the greyed minimize box does
#       nothing, a double click on the title maximizes and restores. Then
#       desktop (96 dpi) maximizes with the maximize box and clicks "Sortie"
#       at its proportional place; desktop-150 (144 dpi) closes with the
#       close box; desktop-200 (192 dpi) with the system menu's Close. Each
#       expects exit code 0. At 150 % and 200 % the program, per-monitor DPI
#       aware, draws itself 1.5 and 2 times as large. Saves a picture of the
#       window when asked.
set -euo pipefail
desktop_name=
exe=$1
probe=$2
how=$3
shot=${4:-}
fail_context=$how
source "$(dirname "$0")/../e2e/drive_window.sh"
title=$TVA_WINDOW_TITLE

# The frame as Windows sees it, as shell variables: rect, client, zoomed, ...
# On failure, says why on standard error.
probe_frame() {
  local line said rc=0
  said=$(mktemp)
  line=$(timeout 20 wine "$probe" "$title" ${desktop_name:+"$desktop_name"} 2>"$said" | tr -d '\r') || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "frame probe (exit $rc): $(tr -d '\r' <"$said" | tail -n 3)" >&2
    rm -f "$said"
    return 1
  fi
  rm -f "$said"
  echo "frame: $line" >&2
  # shellcheck disable=SC2046
  eval $(tr ' ' '\n' <<<"$line" | sed -E 's/^([a-z]+)=(.*)$/\1="\2"/')
}

# Probes until CONDITION (a command, on the probe's variables) holds; fails
# after 10 s saying WHAT and the frame last seen, or as soon as the window
# is seen minimized, which nothing here may do. Windows marks a window
# maximized before it has its new size, so the conditions ask for both.
wait_frame() {
  local what=$1
  shift
  for _ in $(seq 50); do
    if probe_frame 2>/dev/null; then
      [ "$iconic" = 0 ] || fail "the window was minimized"
      "$@" && return 0
    fi
    sleep 0.2
  done
  fail "$what (rect ${rect:-?}, client ${client:-?}, zoomed ${zoomed:-?})"
}
# Maximized over the 1024 x 768 desktop; restored to the size and place it
# had before (normal).
maximized() {
  local width height
  IFS=, read -r _ _ width height <<<"$client"
  [ "$zoomed" = 1 ] && [ "$width" -gt 900 ] && [ "$height" -gt 600 ]
}
restored() { [ "$zoomed" = 0 ] && [ "$rect" = "$normal" ]; }

# Probes until a pop-up menu is open; fails after 6 s.
wait_menu() {
  for _ in $(seq 30); do
    if probe_frame 2>/dev/null && [ "$menu" = 1 ]; then return 0; fi
    sleep 0.2
  done
  return 1
}

case $how in
  sortie | altf4)
    wine "$exe" </dev/null >/dev/null 2>&1 &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    wid=$(tva_window 30)
    echo "window $wid"

    # Nothing draws a frame here (no window manager), so the X window is the
    # client area, and Windows must agree on where it is.
    expect_centred "$wid"
    probe_frame || fail "the frame probe does not find the window"
    [ "$client" = "$X,$Y,346,94" ] || fail "Windows puts the client area at $client"

    # Wine leaves the X keyboard focus to the window manager, and there is
    # none here: give it as one would. Windows' own focus is in TTC already.
    xdotool windowfocus --sync "$wid"

    # Mode 1 (TTC-TVA) from the start, focus in TTC.
    case $how in
      sortie) ttc=120 rate=20 ht=100.000 part=20.000 ;;
      altf4) ttc=100 rate=5,5 ht=94.787 part=5.213 ;;
    esac
    xdotool type --delay 40 "$ttc"
    xdotool key Return
    xdotool type --delay 40 "$rate"
    expect_next_field HT "$ht"
    expect_next_field "Part TVA" "$part"
    echo "TTC $ttc, TVA % $rate: HT $ht, Part TVA $part"

    # Another mode by a click on its button (TVA-HT, the second of the first
    # row, at 97, 53 in the form): the fields empty and the focus goes to
    # TVA %. TVA % 20 and HT 200 give Part TVA 40.000 (Tab from HT) and TTC
    # 240.000 (three Shift+Tabs back from Part TVA).
    xdotool mousemove --sync $((X + 97 + 8)) $((Y + 53 + 9)) click 1
    xdotool type --delay 40 "20"
    xdotool key Return
    xdotool type --delay 40 "200"
    expect_next_field "Part TVA" 40.000
    expect_next_field "TTC in mode TVA-HT" 240.000 shift+Tab shift+Tab shift+Tab
    echo "TVA-HT: TVA % 20, HT 200: TTC 240.000, Part TVA 40.000"

    close_by "$how" "$pid"
    trap - EXIT
    ;;

  desktop | desktop-150 | desktop-200)
    # The screen's density, which Wine reads when a program starts.
    case $how in
      desktop) dpi=96 ;;
      desktop-150) dpi=144 ;;
      desktop-200) dpi=192 ;;
    esac
    # Every program of the prefix opens inside one virtual desktop, so the
    # exit code of "wine tva.exe" is the program's own.
    desktop_name=tvae2e
    settings() {
      wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
      if [ "$2" = on ]; then
        wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d "$desktop_name" /f >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "$desktop_name" /d 1024x768 /f >/dev/null 2>&1
      else
        wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1 || true
      fi
    }
    settings "$dpi" on
    # Client width and height at that density.
    cw_want=$((346 * dpi / 96)) ch_want=$((94 * dpi / 96))

    wine "$exe" </dev/null >/dev/null 2>&1 &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true; settings 96 off' EXIT
    desk=$(find_window 30 --name "^$desktop_name - Wine desktop\$") || fail "no virtual desktop"
    eval "$(xdotool getwindowgeometry --shell "$desk")"
    dx=$X dy=$Y
    for _ in $(seq 100); do probe_frame 2>/dev/null && break; sleep 0.3; done
    probe_frame || fail "the window did not appear on the virtual desktop"

    IFS=, read -r cx cy cw ch <<<"$client"
    [ "$cw" -eq "$cw_want" ] && [ "$ch" -eq "$ch_want" ] || fail "client area ${cw}x$ch at $dpi dpi"
    # Centred in Qt's device-independent pixels: at 150 % that can land half
    # a pixel off the centre in screen pixels.
    slack=0
    [ "$dpi" -ne 96 ] && slack=1
    off_x=$((cx - (1024 - cw_want) / 2)) off_y=$((cy - (768 - ch_want) / 2))
    [ "${off_x#-}" -le $slack ] && [ "${off_y#-}" -le $slack ] || fail "client area at $cx,$cy, not centred"
    [ "$sysmenu" = 1 ] && [ "$maxbox" = 1 ] || fail "title bar without system menu or maximize"
    [ "$minbox" = 0 ] || fail "the title bar offers minimize"
    [ "$edges" = border,border,border,border,border ] || fail "edges answer $edges"
    [ "$caption" = caption ] || fail "the title bar answers $caption"
    [ "$closebox" != none ] && [ "$maxbutton" != none ] || fail "no close or maximize box on the title bar"
    normal=$rect
    IFS=, read -r l t r b <<<"$rect"

    if [ -n "$shot" ]; then
      sleep 1
      import -window "$desk" -crop "$((r - l + 16))x$((b - t + 16))+$((l - 8))+$((t - 8))" +repage "$shot"
      echo "picture saved: $shot"
    fi

    # Dragging the right edge and the bottom-right corner changes nothing.
    # (The same drags widen an ordinary window, Notepad's, by 80 pixels.)
    # Judged below, once the window has been maximized and restored by the
    # double clicks that follow: the window works through its input in order,
    # so by then it has handled the drags, and a restore gives back the size
    # they left it. A probe taken right after the drags could come before
    # the window has handled them.
    title_x=$((dx + l + (r - l) / 3)) title_y=$((dy + (t + cy) / 2))
    drag() { xdotool mousemove --sync "$1" "$2" mousedown 1 mousemove --sync "$3" "$4" mouseup 1; }
    drag $((dx + r - 2)) $((dy + (t + b) / 2)) $((dx + r + 80)) $((dy + (t + b) / 2 + 10))
    drag $((dx + r - 2)) $((dy + b - 2)) $((dx + r + 60)) $((dy + b + 60))

    # Windows draws the minimize box greyed beside the maximize box; a click
    # there does nothing. The window works through its input in order: once
    # the double click that follows has maximized it, the click on minimize
    # is behind it, and every probe until then has seen it not minimized.
    if [ "$minbutton" != none ]; then
      IFS=, read -r bx by <<<"$minbutton"
      xdotool mousemove --sync $((dx + bx)) $((dy + by)) click 1
    fi

    # A double click on the title bar maximizes, another restores.
    xdotool mousemove --sync "$title_x" "$title_y" click --repeat 2 --delay 80 1
    wait_frame "a double click on the title bar did not maximize" maximized
    IFS=, read -r cx cy cw ch <<<"$client"
    echo "maximized: client ${cw}x$ch"
    IFS=, read -r ml mt mr mb <<<"$rect"
    xdotool mousemove --sync $((dx + (ml + mr) / 2)) $((dy + (mt + cy) / 2)) click --repeat 2 --delay 80 1
    wait_frame "after the edge drags, a maximize and a restore the window is not back to $normal: a drag resized it, or the restore did not give its size back" restored
    echo "restored: $rect; the edge drags left the size alone"

    case $how in
      desktop)
        # The maximize box; "Sortie" then has its centre where it was in
        # proportion to the window's inside: (308, 73) of 346 x 94.
        IFS=, read -r bx by <<<"$maxbutton"
        xdotool mousemove --sync $((dx + bx)) $((dy + by)) click 1
        wait_frame "the maximize box did not maximize" maximized
        IFS=, read -r cx cy cw ch <<<"$client"
        xdotool mousemove --sync $((dx + cx + 308 * cw / 346)) $((dy + cy + 73 * ch / 94)) click 1
        closed_by="Sortie, maximized"
        ;;
      desktop-150)
        IFS=, read -r bx by <<<"$closebox"
        xdotool mousemove --sync $((dx + bx)) $((dy + by)) click 1
        closed_by="the close box"
        ;;
      desktop-200)
        # The system menu, from the window's icon; once it is open, Close by
        # its key, whatever the items around it.
        [ "$menubox" != none ] || fail "no window icon for the system menu"
        [ "$closekey" != none ] || fail "no key for Close in the system menu"
        IFS=, read -r bx by <<<"$menubox"
        xdotool mousemove --sync $((dx + bx)) $((dy + by)) click 1
        wait_menu || fail "a click on the window icon opened no menu"
        xdotool type "$closekey"
        closed_by="the system menu"
        ;;
    esac
    wait_exit "$pid" "$closed_by on the virtual desktop"
    settings 96 off
    trap - EXIT
    ;;
  *) fail "unknown test" ;;
esac
