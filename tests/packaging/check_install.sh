#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the .deb, and checks
# that every file lands where desktop environments look, that the menu and
# software centre entries validate, and that the installed program starts.
#   check_install.sh <build dir>
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
id=fr.marelune.tva

source "$(dirname "$0")/../e2e/drive_window.sh"

expected=(
  bin/tva
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
)
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done

# 1. cmake --install into a prefix.
cmake --install "$build" --prefix "$scratch/usr" >/dev/null
for file in "${expected[@]}"; do [ -s "$scratch/usr/$file" ] || fail "$file is not installed"; done
desktop-file-validate "$scratch/usr/share/applications/$id.desktop" || fail "the desktop file does not validate"
# The program has no public web page, so its entry names none. appstream
# 1.0 and later want one (url-homepage-missing, a warning): that one check is
# taken as a note there. Earlier versions have no such check and refuse to
# be told about it, so they validate without.
validate_metainfo() { appstreamcli validate --no-net --pedantic "$@" "$scratch/usr/share/metainfo/$id.metainfo.xml"; }
validate_metainfo >/dev/null || validate_metainfo --override=url-homepage-missing=info >/dev/null ||
  { validate_metainfo; fail "the metainfo file does not validate"; }
for size in 16 32 48 64 128 256; do
  dims=$(identify -format '%wx%h' "$scratch/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}px icon is $dims"
done

# 2. The installed program starts. On the end-to-end tests' X display
# (TVA_E2E_DISPLAY), it shows its window and ends with exit code 0 when
# closed by Alt+F4. Without one, on Qt's offscreen platform, nothing outside
# sees the window: it must run until stopped, and end by that signal and
# nothing else (no crash, no exit of its own).
exe=$scratch/usr/bin/tva
if [ -n "${TVA_E2E_DISPLAY:-}" ]; then
  DISPLAY=$TVA_E2E_DISPLAY QT_QPA_PLATFORM=xcb "$exe" &
  pid=$!
  wid=$(DISPLAY=$TVA_E2E_DISPLAY tva_window 30 "$pid") ||
    { kill "$pid" 2>/dev/null || true; rc=0; wait "$pid" || rc=$?; fail "the installed tva shows no window (exit code $rc)"; }
  DISPLAY=$TVA_E2E_DISPLAY xdotool windowfocus --sync "$wid" key alt+F4
  wait_exit "$pid" "Alt+F4 on the installed tva"
else
  QT_QPA_PLATFORM=offscreen "$exe" &
  pid=$!
  sleep 2
  kill -TERM "$pid" 2>/dev/null || true
  rc=0
  wait "$pid" || rc=$?
  # 128 + 15: ended by the SIGTERM sent here. A process that had already
  # ended, however, reports its own status.
  [ "$rc" -eq 143 ] || fail "the installed tva ended by itself within 2 s, or not by the stop sent, with code $rc"
  echo "the installed tva ran offscreen until stopped"
fi

# 3. The .deb holds the same files under /usr and depends on Qt.
(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/*.deb)
contents=$(dpkg-deb -c "$deb")
for file in "${expected[@]}"; do grep -q " ./usr/$file\$" <<<"$contents" || fail "$file is not in the .deb"; done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "the .deb does not depend on Qt Widgets: $depends"
grep -q 'fonts-liberation' <<<"$depends" || fail "the .deb does not depend on fonts-liberation: $depends"
grep -q 'qt6-translations-l10n' <<<"$depends" || fail "the .deb does not depend on Qt's translations: $depends"
# The software centre shows the project's version.
grep -qF "<release version=\"$(dpkg-deb -f "$deb" Version)\"" "$scratch/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo release is not the package's version $(dpkg-deb -f "$deb" Version)"
echo "installed and packaged: ${#expected[@]} files, Depends: $depends"
