#!/usr/bin/env bash
# The installer under Wine, run by scripts/test-windows (X display and Wine
# prefix given):
#   installer_test.sh SETUP.EXE BUILT_TVA.EXE VERSION MESSAGE_PROBE.EXE
# In the order a user meets them:
#   1. an older version, built here from packaging/windows/tva.nsi with a
#      lower version and a tva.exe of other content, installed silently in
#      a folder of the user's choice;
#   2. while that one runs, SETUP.EXE /S changes nothing and fails (exit
#      code 2); SETUP.EXE on screen says in French that the calculator must
#      be closed and offers to retry: closed, a retry installs over it, in
#      its folder;
#   3. while the calculator runs, its uninstaller /S removes nothing and
#      fails; on screen it asks for the calculator to be closed, and a retry
#      after closing it removes everything the installer added;
#   4. SETUP.EXE /S in the standard folder, then again over the same
#      version; the installed program starts the way its shortcut starts it
#      and closes with exit code 0; the uninstaller /S removes everything.
#   After each install exactly one program, uninstaller, Start-menu entry
#   and uninstall entry are there, of the version just installed.
set -euo pipefail
setup=$1
built_exe=$2
version=$3
message_probe=$4
root=$(cd "$(dirname "$0")/../.." && pwd)

fail() { echo "FAIL (installer): $*" >&2; exit 1; }
source "$root/tests/e2e/drive_window.sh"
unix_path() { readlink -m "$(winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null)"; }

local_appdata=$(unix_path '%LOCALAPPDATA%')
temp=$(unix_path '%TEMP%')
appdata=$(unix_path '%APPDATA%')
start_menu="$appdata/Microsoft/Windows/Start Menu/Programs"
shortcut="$start_menu/Calculatrice de TVA.lnk"
uninstall_keys='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
key="$uninstall_keys\\fr.marelune.tva"
users=$(readlink -m "$WINEPREFIX/drive_c/users")
title='^ TVA - v\.1\.7 by Marelune$'
message="La Calculatrice de TVA est ouverte. Fermez-la, puis réessayez pour continuer"

work=$(mktemp -d)
running=
cleanup() {
  [ -z "$running" ] || kill "$running" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# What the user's folders hold, leaving out the temporary folder: NSIS's
# uninstaller runs from a copy of itself there, which Windows removes later.
listing() { find "$users" -path "$temp" -prune -o -print | sort; }
before=$(listing)
# What the installer adds to them. Windows' folder for per-user programs
# may be new, and stays (empty) as the standard place it is.
added() { comm -13 <(echo "$before") <(listing) | grep -vxF "$local_appdata/Programs" || true; }

# Exactly one copy of VERSION, whose tva.exe is EXE, is installed: the
# program and its uninstaller, one Start-menu entry and nothing else in the
# user's folders; one entry in the installed applications.
expect_installed() {
  local version=$1 exe=$2 entry entries size kib
  [ "$(added)" = "$(printf '%s\n' "$shortcut" "$dir" "$dir/desinstaller.exe" "$dir/tva.exe" |
    sort)" ] || fail "the user's folders gained: $(added)"
  cmp -s "$dir/tva.exe" "$exe" || fail "the installed tva.exe is not the one of $version"
  grep -aqF "$(basename "$dir")\tva.exe" "$shortcut" || fail "the Start-menu entry does not point at the program"
  entries=$(wine reg query "$uninstall_keys" /s 2>/dev/null | tr -d '\r' | grep -c 'DisplayName.*Calculatrice de TVA' || true)
  [ "$entries" = 1 ] || fail "$entries entries of the calculator in the installed applications"
  entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r') || fail "no uninstall entry"
  grep -qE "DisplayVersion[[:space:]]+REG_SZ[[:space:]]+${version//./\\.}\$" <<<"$entry" || fail "uninstall entry: $entry"
  grep -qF "InstallLocation    REG_SZ    $(winepath -w "$dir")" <<<"$entry" || fail "uninstall entry: $entry"
  # The size shown there, in KiB, is the program's.
  size=$(sed -nE 's/.*EstimatedSize[[:space:]]+REG_DWORD[[:space:]]+0x([0-9a-fA-F]+).*/\1/p' <<<"$entry")
  kib=$(($(stat -c %s "$dir/tva.exe") / 1024))
  [ -n "$size" ] && [ $((16#$size)) -ge "$kib" ] && [ $((16#$size)) -le $((kib * 11 / 10)) ] ||
    fail "uninstall entry gives the size ${size:-(none)}, the program has $kib KiB"
}

# Nothing is left of the copy in dir, once the uninstaller (which may run
# on after its first process) is done.
expect_uninstalled() {
  local left
  for _ in $(seq 100); do [ -e "$dir" ] || break; sleep 0.2; done
  [ ! -e "$dir" ] || fail "$dir is still there: $(ls -A "$dir")"
  [ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall entry is still there"
  left=$(added)
  [ -z "$left" ] || fail "left behind: $left"
}

# The installed program, started the way its shortcut starts it; leaves its
# window in wid.
start_tva() {
  wine "$(winepath -w "$dir/tva.exe")" </dev/null >/dev/null 2>&1 &
  running=$!
  wid=$(find_window 30 --name "$title") || fail "the installed program shows no window"
}

# Closes the window WID with Alt+F4 and waits for it to go. A click on its
# margin first brings it to the front: while another program shows a
# message box, Wine gives the keys to that box whatever has X's focus.
close_window() {
  xdotool windowraise "$1"
  xdotool mousemove --window "$1" 2 2 click 1
  xdotool windowfocus --sync "$1"
  xdotool key alt+F4
  for _ in $(seq 150); do xdotool getwindowname "$1" >/dev/null 2>&1 || return 0; sleep 0.1; done
  fail "a window of the program is still there after Alt+F4"
}

# Closes the program start_tva started; it must end with exit code 0.
close_tva() {
  close_window "$wid"
  wait_exit "$running" "Alt+F4 on the installed program"
  running=
}

# Runs a NSIS program on screen (PROGRAM [ARGUMENTS]) whose windows are
# titled CAPTION, with the calculator running: passes its first page with
# Enter, then expects the message asking for the calculator to be closed
# (saying WHAT goes on), closes the calculator, retries, and goes through
# the last page with Enter until its windows are gone. Leaves the process
# Wine started in pid.
retry_after_closing() {
  local caption=$1 what=$2 said windows box
  shift 2
  windows=$(visible_windows --name "^$caption")
  wine "$@" </dev/null >/dev/null 2>&1 &
  pid=$!
  local page
  page=$(find_windows 60 --name "^$caption") || fail "$caption: no window"
  page=${page##*$'\n'}
  xdotool windowfocus --sync "$page"
  xdotool key Return
  for _ in $(seq 100); do
    said=$(wine "$message_probe" "$caption" 2>/dev/null | tr -d '\r') && break
    sleep 0.2
  done
  [ -n "$said" ] || fail "$caption: no message while the calculator runs"
  [ "$said" = "$message $what."$'\n'"buttons=cancel,retry" ] || fail "$caption: the message is: $said"
  echo "$caption, the calculator running, says: ${said%%$'\n'*}"
  [ -e "$dir/tva.exe" ] && [ -e "$dir/desinstaller.exe" ] && [ -e "$shortcut" ] ||
    fail "$caption: files went before the calculator was closed"
  # The message box: the window of that caption that was not there before.
  box=$(comm -13 <(sort <<<"$windows"$'\n'"$page") <(visible_windows --name "^$caption" | sort) |
    head -n1)
  [ -n "$box" ] || fail "$caption: the message box is no X window"
  close_tva
  # Réessayer is the message box's default button; then Enter on the last
  # page, once it is there (until then, Enter does nothing).
  xdotool windowfocus --sync "$box"
  xdotool key Return
  for _ in $(seq 120); do
    [ -n "$(visible_windows --name "^$caption")" ] || return 0
    xdotool windowfocus --sync "$page" 2>/dev/null && xdotool key Return
    sleep 0.5
  done
  fail "$caption is still on screen"
}

# Waits for every copy of the installed program in this Wine prefix to end,
# whoever started it.
wait_tva_ended() {
  local p busy
  for _ in $(seq 150); do
    busy=
    for p in $(pgrep -f 'TVA\\tva\.exe' || true); do
      tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && busy=$p
    done
    [ -z "$busy" ] && return 0
    sleep 0.2
  done
  fail "the program (process $busy) is still running"
}

# 1. An older version, in a folder the user chose.
old_version=0.9
cp "$built_exe" "$work/tva.exe"
echo "an older tva" >>"$work/tva.exe"
makensis -V1 -INPUTCHARSET UTF8 -DVERSION=$old_version -DVERSION_QUAD=$old_version.0.0 \
  -DEXE="$work/tva.exe" -DICON="$root/packaging/icons/tva.ico" -DOUTFILE="$work/old-setup.exe" \
  "$root/packaging/windows/tva.nsi" >/dev/null
dir=$local_appdata/Calculatrice
# /D= comes last, unquoted.
wine "$work/old-setup.exe" /S "/D=$(winepath -w "$dir")" </dev/null >/dev/null 2>&1 ||
  fail "silent install of $old_version failed with code $?"
expect_installed $old_version "$work/tva.exe"
echo "$old_version installed in $dir, with its Start-menu entry"

# 2. Over it while it runs: silently, nothing happens; on screen, a retry
# once it is closed replaces it where it is.
start_tva
rc=0
wine "$setup" /S </dev/null >/dev/null 2>&1 || rc=$?
[ "$rc" -ne 0 ] || fail "the silent install over the running calculator succeeded"
expect_installed $old_version "$work/tva.exe"
echo "silent install with the calculator running: exit code $rc, $old_version left whole"
retry_after_closing "Installation de Calculatrice de TVA $version" "l'installation" "$setup"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "the install retried after closing ended with code $rc"
# The last page started the program it installed.
wid=$(find_window 30 --name "$title") || fail "the last page did not start the program"
close_window "$wid"
wait_tva_ended
expect_installed "$version" "$built_exe"
echo "retried after closing the calculator: $version replaced $old_version in $dir"

# 3. Uninstalling while it runs. _?= runs the uninstaller where it is
# rather than from a copy: its exit code is the uninstall's.
start_tva
rc=0
wine "$(winepath -w "$dir/desinstaller.exe")" /S "_?=$(winepath -w "$dir")" </dev/null >/dev/null 2>&1 || rc=$?
[ "$rc" -ne 0 ] || fail "the silent uninstall with the calculator running succeeded"
expect_installed "$version" "$built_exe"
echo "silent uninstall with the calculator running: exit code $rc, nothing removed"
# On screen, the uninstaller hands over to its copy and returns at once.
retry_after_closing "Désinstallation de Calculatrice de TVA $version" "la désinstallation" \
  "$(winepath -w "$dir/desinstaller.exe")"
expect_uninstalled
echo "uninstalled after closing the calculator: nothing left"

# 4. A first install, in the standard folder, then the same version again.
dir=$local_appdata/Programs/TVA
wine "$setup" /S </dev/null >/dev/null 2>&1 || fail "silent install failed with code $?"
expect_installed "$version" "$built_exe"
wine "$setup" /S </dev/null >/dev/null 2>&1 || fail "silent install over $version failed with code $?"
expect_installed "$version" "$built_exe"
echo "$version installed in $dir, then over itself"

# The installed program.
start_tva
close_tva
echo "the installed program started and closed with code 0"

# The uninstaller copies itself away and returns at once.
wine "$(winepath -w "$dir/desinstaller.exe")" /S </dev/null >/dev/null 2>&1 || fail "silent uninstall failed"
expect_uninstalled
echo "uninstalled: nothing left"
