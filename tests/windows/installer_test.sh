#!/usr/bin/env bash
# The installer under Wine, run by scripts/test-windows (X display and Wine
# prefix given):
#   installer_test.sh SETUP.EXE BUILT_TVA.EXE VERSION
#   SETUP.EXE /S installs for the current user: the program, the
#   uninstaller, the Start-menu entry and the uninstall entry are there; the
#   installed program is the one built, starts and closes with exit code 0;
#   the uninstaller /S then takes away everything the installer added.
set -euo pipefail
setup=$1
built_exe=$2
version=$3

fail() { echo "FAIL (installer): $*" >&2; exit 1; }
unix_path() { readlink -m "$(winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null)"; }

local_appdata=$(unix_path '%LOCALAPPDATA%')
temp=$(unix_path '%TEMP%')
appdata=$(unix_path '%APPDATA%')
dir=$local_appdata/Programs/TVA
shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/Calculatrice de TVA.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\fr.marelune.tva'
users=$(readlink -m "$WINEPREFIX/drive_c/users")

# What the user's folders hold, leaving out the temporary folder: NSIS's
# uninstaller runs from a copy of itself there, which Windows removes later.
listing() { find "$users" -path "$temp" -prune -o -print | sort; }
before=$(listing)

wine "$setup" /S </dev/null >/dev/null 2>&1 || fail "silent install failed with code $?"
[ -f "$dir/tva.exe" ] || fail "no $dir/tva.exe"
[ -f "$dir/desinstaller.exe" ] || fail "no uninstaller"
cmp -s "$dir/tva.exe" "$built_exe" || fail "the installed tva.exe is not the one built"
[ -f "$shortcut" ] || fail "no Start-menu entry"
grep -aq 'Programs\\TVA\\tva.exe' "$shortcut" || fail "the Start-menu entry does not point at the program"
entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r') || fail "no uninstall entry"
grep -q 'DisplayName.*Calculatrice de TVA' <<<"$entry" || fail "uninstall entry: $entry"
grep -qE "DisplayVersion[[:space:]]+REG_SZ[[:space:]]+${version//./\\.}\$" <<<"$entry" || fail "uninstall entry: $entry"
# The size shown there, in KiB, is the program's.
size=$(sed -nE 's/.*EstimatedSize[[:space:]]+REG_DWORD[[:space:]]+0x([0-9a-fA-F]+).*/\1/p' <<<"$entry")
kib=$(( $(stat -c %s "$dir/tva.exe") / 1024 ))
[ -n "$size" ] && [ $((16#$size)) -ge "$kib" ] && [ $((16#$size)) -le $((kib * 11 / 10)) ] ||
  fail "uninstall entry gives the size ${size:-(none)}, the program has $kib KiB"
echo "installed in $dir, with its Start-menu entry"

# The installed program, started the way its shortcut starts it.
wine "$(winepath -w "$dir/tva.exe")" </dev/null >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^ TVA - v\.1\.7 by Marelune$' | head -n1) ||
  fail "the installed program shows no window"
xdotool windowfocus --sync "$wid"
xdotool key alt+F4
for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the installed program is still running after Alt+F4"
rc=0
wait "$pid" || rc=$?
trap - EXIT
[ "$rc" -eq 0 ] || fail "the installed program ended with code $rc"
echo "the installed program started and closed with code 0"

# The uninstaller copies itself away and returns at once: wait for the end.
wine "$(winepath -w "$dir/desinstaller.exe")" /S </dev/null >/dev/null 2>&1 || fail "silent uninstall failed"
for _ in $(seq 100); do [ -e "$dir" ] || break; sleep 0.2; done
[ ! -e "$dir" ] || fail "$dir is still there: $(ls -A "$dir")"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall entry is still there"
after=$(listing)
# Windows' folder for per-user programs may be new, and stays (empty) as
# the standard place it is.
left=$(comm -13 <(echo "$before") <(echo "$after") | grep -vxF "$local_appdata/Programs" || true)
[ -z "$left" ] || fail "left behind: $left"
echo "uninstalled: nothing left"
