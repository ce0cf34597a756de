#!/usr/bin/env bash
# The installer under Wine, run by scripts/test-windows (X display and Wine
# prefix given):
#   installer_test.sh SETUP.EXE BUILT_TVA.EXE VERSION MESSAGE_PROBE.EXE RUN_PROBE.EXE
# The ways it can fail come first, then the ways a user meets it:
#   1. the installer declares DPI awareness;
#   2. into a folder it cannot write, SETUP.EXE /S /D= fails with exit code
#      3 and leaves nothing; on screen it says so in French, and ends the
#      same way once that is read;
#   3. an older version, built here from packaging/windows/tva.nsi with a
#      lower version and a tva.exe of other content, installed silently;
#      SETUP.EXE /S /D= into another folder (with spaces) moves it there:
#      one copy, one entry; a stray copy of it removed by its own
#      uninstaller takes nothing of the installed one with it;
#   4. the uninstall entry's QuietUninstallString, run as a deployment tool
#      runs it (its command line whole, waiting for the process): exit code
#      2 and nothing removed while the calculator runs; closed, exit code 0
#      with everything removed when it returns;
#   5. the older version again, in a folder of the user's choice; while it
#      runs, SETUP.EXE /S changes nothing and fails with exit code 2;
#      SETUP.EXE on screen says in French that the calculator must be
#      closed, with the calculator brought to the front just under that
#      message, and offers to retry: closed, a retry installs over it, in
#      its folder, and its last page starts it;
#   6. while the calculator runs, the entry's UninstallString on screen asks
#      for it to be closed, and a retry after closing it removes everything
#      the installer added;
#   7. SETUP.EXE /S in the standard folder, then again over the same
#      version; the installed program starts the way its shortcut starts it
#      and closes with exit code 0; the older version on screen asks before
#      replacing it, and goes no further when told not to; silently it does
#      replace it; the uninstaller /S removes everything.
#   After each install exactly one program, uninstaller, Start-menu entry
#   and uninstall entry are there, of the version just installed.
# A case that cannot be set up here (a folder cannot be made unwritable)
# is skipped with its reason, and said so at the end.
set -euo pipefail
setup=$1
built_exe=$2
version=$3
message_probe=$4
run_probe=$5
root=$(cd "$(dirname "$0")/../.." && pwd)

fail() { echo "FAIL (installer): $*" >&2; exit 1; }
source "$root/tests/e2e/drive_window.sh"
unix_path() { readlink -m "$(winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null)"; }
win() { winepath -w "$1"; }

local_appdata=$(unix_path '%LOCALAPPDATA%')
temp=$(unix_path '%TEMP%')
appdata=$(unix_path '%APPDATA%')
start_menu="$appdata/Microsoft/Windows/Start Menu/Programs"
shortcut="$start_menu/Calculatrice de TVA.lnk"
entry=fr.marelune.tva
uninstall_keys='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
key="$uninstall_keys\\$entry"
users=$(readlink -m "$WINEPREFIX/drive_c/users")
title=$TVA_WINDOW_TITLE_PATTERN
caption="Installation de Calculatrice de TVA $version"
nbsp=$(printf '\302\240')
running_message="La Calculatrice de TVA est ouverte. Fermez-la, puis réessayez pour continuer"

work=$(mktemp -d)
running=
locked=
skipped=()
cleanup() {
  [ -z "$running" ] || kill "$running" 2>/dev/null || true
  [ -z "$locked" ] || unlock_folder "$locked"
  rm -rf "$work"
}
trap cleanup EXIT

# A folder of the user's own, there before anything is installed: the
# installs into a folder with spaces go into a new folder inside it.
mkdir -p "$local_appdata/Mes programmes"

# What the user's folders hold, leaving out the temporary folder: NSIS's
# uninstaller runs from a copy of itself there, which Windows removes later.
listing() { find "$users" -path "$temp" -prune -o -print | sort; }
before=$(listing)
# What the installer adds to them. Windows' folder for per-user programs
# may be new, and stays (empty) as the standard place it is.
added() { comm -13 <(echo "$before") <(listing) | grep -vxF "$local_appdata/Programs" || true; }

# The description the version resource of the program FILE gives it.
file_description() {
  wrestool -x --raw -t16 "$1" | python3 -c '
import sys
data = sys.stdin.buffer.read()
key = "FileDescription".encode("utf-16-le") + b"\0\0"
start = data.index(key) + len(key)
start += -start % 4  # a value starts on a 32-bit boundary
end = start
while data[end:end + 2] != b"\0\0":
    end += 2
print(data[start:end].decode("utf-16-le"))'
}

# Exactly one copy of VERSION, whose tva.exe is EXE, is installed in dir:
# the program and its uninstaller, one Start-menu entry and nothing else in
# the user's folders; one entry in the installed applications, which names
# the uninstaller to run on screen, and quietly in the form that waits.
expect_installed() {
  local version=$1 exe=$2 entry_text entries size kib description
  [ "$(added)" = "$(printf '%s\n' "$shortcut" "$dir" "$dir/desinstaller.exe" "$dir/tva.exe" |
    sort)" ] || fail "the user's folders gained: $(added)"
  cmp -s "$dir/tva.exe" "$exe" || fail "the installed tva.exe is not the one of $version"
  grep -aqF "$(basename "$dir")\tva.exe" "$shortcut" || fail "the Start-menu entry does not point at the program"
  entries=$(wine reg query "$uninstall_keys" /s 2>/dev/null | tr -d '\r' | grep -c 'DisplayName.*Calculatrice de TVA' || true)
  [ "$entries" = 1 ] || fail "$entries entries of the calculator in the installed applications"
  entry_text=$(wine reg query "$key" 2>/dev/null | tr -d '\r') || fail "no uninstall entry"
  grep -qE "DisplayVersion[[:space:]]+REG_SZ[[:space:]]+${version//./\\.}\$" <<<"$entry_text" ||
    fail "uninstall entry: $entry_text"
  grep -qxF "    InstallLocation    REG_SZ    $(win "$dir")" <<<"$entry_text" || fail "uninstall entry: $entry_text"
  grep -qxF "    UninstallString    REG_SZ    \"$(win "$dir")\\desinstaller.exe\"" <<<"$entry_text" ||
    fail "uninstall entry: $entry_text"
  grep -qxF "    QuietUninstallString    REG_SZ    \"$(win "$dir")\\desinstaller.exe\" /S _?=$(win "$dir")" \
    <<<"$entry_text" || fail "uninstall entry: $entry_text"
  # The size shown there, in KiB, is the program's.
  size=$(sed -nE 's/.*EstimatedSize[[:space:]]+REG_DWORD[[:space:]]+0x([0-9a-fA-F]+).*/\1/p' <<<"$entry_text")
  kib=$(($(stat -c %s "$dir/tva.exe") / 1024))
  [ -n "$size" ] && [ $((16#$size)) -ge "$kib" ] && [ $((16#$size)) -le $((kib * 11 / 10)) ] ||
    fail "uninstall entry gives the size ${size:-(none)}, the program has $kib KiB"
  # The uninstaller is the installer's own program, and says what it does.
  description=$(file_description "$dir/desinstaller.exe")
  [ "$description" = "Calculatrice de TVA $version${nbsp}: installation et désinstallation" ] ||
    fail "the uninstaller describes itself as \"$description\""
}

# Nothing is left of the copy in dir. Without "wait", the uninstall has
# returned: the program, its Start-menu entry and its uninstall entry must
# be gone already. The uninstaller's own file and its folder go moments
# after it ends (its helper removes them, or the copy of itself it ran
# on screen or with /S alone, which may also still be working), which is
# waited for.
expect_uninstalled() {
  local left
  if [ "${1:-}" != wait ]; then
    [ ! -e "$dir/tva.exe" ] || fail "the program is still there"
    [ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
    ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall entry is still there"
  fi
  wait_gone "$dir"
  [ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall entry is still there"
  left=$(added)
  [ -z "$left" ] || fail "left behind: $left"
}

# Waits up to 20 s for the folder DIR to go.
wait_gone() {
  for _ in $(seq 100); do [ -e "$1" ] || return 0; sleep 0.2; done
  fail "$1 is still there: $(ls -A "$1")"
}

# Runs a command line as a deployment tool does (run_probe: the line whole,
# waiting for the process): run_line LINE or run_line --entry VALUE, the
# value of the calculator's uninstall entry. Leaves the line in line and
# the process's exit code in rc.
run_line() {
  local out
  if [ "$1" = --entry ]; then
    out=$(wine "$run_probe" --entry "$entry" "$2" </dev/null 2>/dev/null | tr -d '\r') || true
  else
    printf '%s\n' "$1" >"$work/line.txt"
    out=$(wine "$run_probe" --file "$(win "$work/line.txt")" </dev/null 2>/dev/null | tr -d '\r') || true
  fi
  line=$(sed -n 1p <<<"$out")
  rc=$(sed -n 's/^exit=//p' <<<"$out")
  [ -n "$rc" ] || fail "run_probe ran nothing: $out"
}

# The program installed in dir, started the way its shortcut starts it;
# leaves its window in wid.
start_tva() {
  wine "$(win "$dir/tva.exe")" </dev/null >/dev/null 2>&1 &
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

# The processes of this Wine prefix that run dir's tva.exe, whoever started
# them. Wine gives a Windows program the Windows path of its file as its
# command line's first word.
tva_processes() {
  local exe p
  exe=$(win "$dir/tva.exe")
  for p in /proc/[0-9]*; do
    # (A process may end while it is read.)
    [ "$( { tr '\0' '\n' <"$p/cmdline"; } 2>/dev/null | head -n1)" = "$exe" ] || continue
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "${p#/proc/}"
  done
  return 0
}

# Closes the program in dir that something else started (the installer's
# last page), showing its window WID, and waits until no process runs it.
close_started_tva() {
  local busy
  [ -n "$(tva_processes)" ] || fail "no process runs $(win "$dir/tva.exe"), which shows a window"
  close_window "$1"
  for _ in $(seq 150); do
    busy=$(tva_processes)
    [ -z "$busy" ] && return 0
    sleep 0.2
  done
  fail "the program (process $busy) is still running after its window closed"
}

# Starts a NSIS program on screen (CAPTION PROGRAM [ARGUMENTS]) whose windows
# are titled CAPTION; leaves the process Wine started in pid, the windows
# of that caption already there in others.
start_on_screen() {
  local caption=$1
  shift
  others=$(visible_windows --name "^$caption")
  wine "$@" </dev/null >/dev/null 2>&1 &
  pid=$!
}

# The first page of the NSIS program start_on_screen started, once it is
# there; passes it with Enter.
pass_first_page() {
  page=$(find_windows 60 --name "^$1") || fail "$1: no window"
  page=$(comm -13 <(sort <<<"$others") <(sort <<<"$page") | head -n1)
  [ -n "$page" ] || fail "$1: no window of its own"
  xdotool windowfocus --sync "$page"
  xdotool key Return
}

# Waits for the message box titled CAPTION and leaves what message_probe
# reads of it in said (its text, then its buttons and the window under
# it, without spaces at the ends of lines: NSIS ends its pages' titles
# with one), and its X window in box.
read_message() {
  local caption=$1
  said=
  for _ in $(seq 100); do
    said=$(wine "$message_probe" "$caption" 2>/dev/null | tr -d '\r' | sed 's/ *$//') && break
    sleep 0.2
  done
  [ -n "$said" ] || fail "$caption: no message"
  # The message box: the window of that caption that was not there before.
  box=$(comm -13 <(sort <<<"$others"$'\n'"${page:-}") <(visible_windows --name "^$caption" | sort) | head -n1)
  [ -n "$box" ] || fail "$caption: the message box is no X window"
}

# Presses the message box's default button.
answer_default() {
  xdotool windowfocus --sync "$box"
  xdotool key Return
}

# Waits for the program start_on_screen started to end and its windows
# titled CAPTION to go (an uninstaller started as it is hands over to a
# copy of itself and ends at once), pressing Enter on its page until then
# (the last page's button, or Annuler once an install has stopped), and
# leaves its exit code in rc.
finish_on_screen() {
  local caption=$1
  for _ in $(seq 120); do
    if ! kill -0 "$pid" 2>/dev/null &&
      [ -z "$(comm -13 <(sort <<<"$others") <(visible_windows --name "^$caption" | sort))" ]; then
      rc=0
      wait "$pid" || rc=$?
      return 0
    fi
    xdotool windowfocus --sync "$page" 2>/dev/null && xdotool key Return
    sleep 0.5
  done
  fail "$caption is still on screen"
}

# Runs a NSIS program on screen (CAPTION WHAT PROGRAM [ARGUMENTS]) with the
# calculator running: passes its first page, then expects the message
# asking for the calculator to be closed (saying WHAT goes on) with the
# calculator's window just under it, closes the calculator, retries, and
# goes through the last page until its windows are gone. Leaves its exit
# code in rc.
retry_after_closing() {
  local caption=$1 what=$2
  shift 2
  start_on_screen "$caption" "$@"
  pass_first_page "$caption"
  read_message "$caption"
  [ "$said" = "$running_message $what."$'\n'"buttons=cancel,retry"$'\n'"under=$TVA_WINDOW_TITLE" ] ||
    fail "$caption: the message is: $said"
  echo "$caption, the calculator running, says: ${said%%$'\n'*} (the calculator just under it)"
  [ -e "$dir/tva.exe" ] && [ -e "$dir/desinstaller.exe" ] && [ -e "$shortcut" ] ||
    fail "$caption: files went before the calculator was closed"
  close_tva
  # Réessayer is the message box's default button.
  answer_default
  finish_on_screen "$caption"
}

# Makes the folder DIR one that no program can write in, or says why it
# cannot (status 1). Wine run as root is refused nothing by the folder's
# mode: the immutable attribute stops root too. Run as anyone else, the
# mode does.
lock_folder() {
  local dir=$1 said
  if [ "$(id -u)" -eq 0 ]; then
    said=$(chattr +i "$dir" 2>&1) || { echo "chattr +i does not work here: $said"; return 1; }
  else
    chmod a-w "$dir"
  fi
  if touch "$dir/written" 2>/dev/null; then
    rm -f "$dir/written"
    unlock_folder "$dir"
    echo "$dir can still be written after locking it"
    return 1
  fi
}
unlock_folder() {
  if [ "$(id -u)" -eq 0 ]; then chattr -i "$1" 2>/dev/null || true; else chmod u+w "$1"; fi
}

# Nothing is installed: nothing in the user's folders but the locked
# folder, no Start-menu entry, no uninstall entry.
expect_nothing_installed() {
  local left
  left=$(added | grep -vxF "$locked" || true)
  [ -z "$left" ] || fail "$1: the user's folders gained $left"
  [ ! -e "$shortcut" ] || fail "$1: a Start-menu entry was made"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "$1: an uninstall entry was made"
}

# The older version, built here.
old_version=0.9
cp "$built_exe" "$work/tva.exe"
echo "an older tva" >>"$work/tva.exe"
makensis -V1 -INPUTCHARSET UTF8 -DVERSION=$old_version -DVERSION_QUAD=$old_version.0.0 \
  -DEXE="$work/tva.exe" -DICON="$root/packaging/icons/tva.ico" -DOUTFILE="$work/old-setup.exe" \
  "$root/packaging/windows/tva.nsi" >/dev/null
old_caption="Installation de Calculatrice de TVA $old_version"

# Installs the older version silently in dir (no space in its path: Wine
# would quote the argument, and /D= is taken unquoted).
install_old() {
  local rc=0
  wine "$work/old-setup.exe" /S "/D=$(win "$dir")" </dev/null >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 0 ] || fail "silent install of $old_version failed with code $rc"
  expect_installed $old_version "$work/tva.exe"
}

# 1. Windows scales the installer's pages itself, sharp, rather than
# stretching its pixels at 150 and 200 %.
wrestool -x --raw -t24 "$setup" | grep -aq '<dpiAware[^>]*>true</dpiAware>' ||
  fail "the installer's manifest declares no DPI awareness"
echo "the installer is DPI aware"

# 2. A folder that cannot be written.
locked=$local_appdata/Protege
mkdir -p "$locked"
if why=$(lock_folder "$locked"); then
  rc=0
  wine "$setup" /S "/D=$(win "$locked")" </dev/null >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 3 ] || fail "the silent install into a folder that cannot be written ended with code $rc, expected 3"
  expect_nothing_installed "silent install into $(win "$locked")"
  echo "silent install into a folder that cannot be written: exit code 3, nothing installed"

  # On screen, into a new folder inside it.
  start_on_screen "$caption" "$setup" "/D=$(win "$locked")\\TVA"
  pass_first_page "$caption"
  read_message "$caption"
  [ "$said" = "Impossible d'écrire dans le dossier «$nbsp$(win "$locked")\\TVA$nbsp». L'installation est annulée."$'\n'"Choisissez un dossier où vous pouvez écrire, puis relancez l'installation."$'\n'"buttons=ok"$'\n'"under=$caption" ] ||
    fail "install on screen into a folder that cannot be written: the message is: $said"
  text=${said%%$'\n'buttons=*}
  echo "install on screen into a folder that cannot be written says: ${text//$'\n'/ }"
  answer_default
  finish_on_screen "$caption"
  [ "$rc" -eq 3 ] || fail "the install on screen into a folder that cannot be written ended with code $rc, expected 3"
  expect_nothing_installed "install on screen into $(win "$locked")\\TVA"
  echo "and ends with exit code 3, nothing installed"
else
  skipped+=("a folder that cannot be written ($why)")
  echo "SKIPPED: a folder that cannot be written: $why"
fi
unlock_folder "$locked"
rmdir "$locked"
locked=

# 3. An upgrade into another folder moves the installed copy there.
dir=$local_appdata/Calculatrice
install_old
dir="$local_appdata/Mes programmes/Calculatrice TVA"
run_line "\"$(win "$setup")\" /S /D=$(win "$dir")"
[ "$rc" = 0 ] || fail "$line: exit code $rc"
expect_installed "$version" "$built_exe"
echo "$version installed into $(win "$dir") over $old_version elsewhere: one copy, one entry, the old folder gone"
# A copy of it elsewhere (as older installers could leave) is not the
# installed one: its uninstaller removes it and nothing else.
stray=$local_appdata/CopieTVA
cp -a "$dir" "$stray"
rc=0
wine "$(win "$stray/desinstaller.exe")" /S "_?=$(win "$stray")" </dev/null >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "the stray copy's uninstaller ended with code $rc"
wait_gone "$stray"
expect_installed "$version" "$built_exe"
echo "a stray copy's uninstaller removed it, and left the installed copy whole"

# 4. The quiet uninstall that the entry gives, as a deployment tool runs it.
start_tva
run_line --entry QuietUninstallString
[ "$rc" = 2 ] || fail "$line, the calculator running, ended with code $rc, expected 2"
expect_installed "$version" "$built_exe"
echo "$line, the calculator running: exit code 2, nothing removed"
close_tva
run_line --entry QuietUninstallString
[ "$rc" = 0 ] || fail "$line ended with code $rc"
expect_uninstalled
echo "$line: exit code 0, program and entries removed when it returned, its folder just after"

# 5. Over an older version while it runs: silently, nothing happens; on
# screen, with the calculator in front, a retry once it is closed replaces
# it where it is.
dir=$local_appdata/Calculatrice
install_old
start_tva
rc=0
wine "$setup" /S </dev/null >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "the silent install over the running calculator ended with code $rc, expected 2"
expect_installed $old_version "$work/tva.exe"
echo "silent install with the calculator running: exit code 2, $old_version left whole"
retry_after_closing "$caption" "l'installation" "$setup"
[ "$rc" -eq 0 ] || fail "the install retried after closing ended with code $rc"
# The last page started the program it installed.
wid=$(find_window 30 --name "$title") || fail "the last page did not start the program"
close_started_tva "$wid"
expect_installed "$version" "$built_exe"
echo "retried after closing the calculator: $version replaced $old_version in $dir"

# 6. Uninstalling while it runs, from the entry's UninstallString, on
# screen (the uninstaller hands over to a copy of itself and returns at
# once).
start_tva
retry_after_closing "Désinstallation de Calculatrice de TVA $version" "la désinstallation" \
  "$run_probe" --entry "$entry" UninstallString
[ "$rc" -eq 0 ] || fail "the uninstall retried after closing ended with code $rc"
expect_uninstalled wait
echo "uninstalled after closing the calculator: nothing left"

# 7. A first install, in the standard folder, then the same version again.
dir=$local_appdata/Programs/TVA
rc=0
wine "$setup" /S </dev/null >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "silent install failed with code $rc"
expect_installed "$version" "$built_exe"
rc=0
wine "$setup" /S </dev/null >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "silent install over $version failed with code $rc"
expect_installed "$version" "$built_exe"
echo "$version installed in $dir, then over itself"

# The installed program.
start_tva
close_tva
echo "the installed program started and closed with code 0"

# The older version asks before it replaces a newer one; told not to, it
# ends with exit code 1 and changes nothing. Silently it replaces it: a
# deployment tool that runs an older installer means that version.
page=
start_on_screen "$old_caption" "$work/old-setup.exe"
read_message "$old_caption"
[ "${said%$'\n'under=*}" = "La Calculatrice de TVA installée (version $version) est plus récente que celle-ci (version $old_version). La remplacer quand même par la version $old_version$nbsp?"$'\n'"buttons=yes,no" ] ||
  fail "the older version on screen says: $said"
echo "the older version on screen asks: ${said%%$'\n'*}"
answer_default
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the older version, told not to replace $version, goes on"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 1 ] || fail "the older version, told not to replace $version, ended with code $rc, expected 1"
expect_installed "$version" "$built_exe"
echo "told not to, it ends with exit code 1 and $version stays"
rc=0
wine "$work/old-setup.exe" /S </dev/null >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "the silent install of $old_version over $version failed with code $rc"
expect_installed $old_version "$work/tva.exe"
echo "silently, $old_version replaced $version"

# The uninstaller run as it is, with /S: it copies itself away and returns
# at once, and its copy removes everything.
rc=0
wine "$(win "$dir/desinstaller.exe")" /S </dev/null >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "the uninstaller /S ended with code $rc"
expect_uninstalled wait
echo "uninstalled: nothing left"

if [ ${#skipped[@]} -ne 0 ]; then
  printf 'SKIPPED: %s\n' "${skipped[@]}"
fi
