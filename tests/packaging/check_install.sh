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

fail() { echo "FAIL: $*" >&2; exit 1; }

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
appstreamcli validate --no-net --pedantic "$scratch/usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "the metainfo file does not validate"
for size in 16 32 48 64 128 256; do
  dims=$(identify -format '%wx%h' "$scratch/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}px icon is $dims"
done

# 2. The installed program starts and keeps running until it is told to stop.
QT_QPA_PLATFORM=offscreen "$scratch/usr/bin/tva" &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "the installed tva exited at start (code $?)"; }
kill "$pid"
wait "$pid" 2>/dev/null || true

# 3. The .deb holds the same files under /usr and depends on Qt.
(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/*.deb)
contents=$(dpkg-deb -c "$deb")
for file in "${expected[@]}"; do grep -q " ./usr/$file\$" <<<"$contents" || fail "$file is not in the .deb"; done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "the .deb does not depend on Qt Widgets: $depends"
grep -q 'fonts-liberation' <<<"$depends" || fail "the .deb does not depend on fonts-liberation: $depends"
echo "installed and packaged: ${#expected[@]} files, Depends: $depends"
