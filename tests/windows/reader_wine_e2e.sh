#!/usr/bin/env bash
# What a Windows screen reader is told about the running tva.exe, under
# Wine; run by scripts/test-windows, which gives it an X display and a Wine
# prefix with its server running.
#
#   reader_wine_e2e.sh TVA.EXE UIA_PROBE.EXE
#
# Starts the program, gives its window the X keyboard focus (there is no
# window manager to give it), and lets uia_probe walk it with the Orca
# test's keys as a UI Automation and MSAA client (tests/windows/
# reader_walk.h); its verdict is the test's. Then closes the program with
# Alt+F4 and expects exit code 0: the probe must leave it working.
set -euo pipefail
exe=$1
probe=$2
title=' TVA - v.1.7 by Marelune'

fail() { echo "FAIL (screen reader): $*" >&2; exit 1; }
source "$(dirname "$0")/../e2e/drive_window.sh"

wine "$exe" </dev/null >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wid=$(find_window 30 --name "^$title\$") || fail "no window titled \"$title\""
xdotool windowfocus --sync "$wid"

timeout 150 wine "$probe" </dev/null | tr -d '\r' || fail "uia_probe found a fault (above)"

kill -0 "$pid" 2>/dev/null || fail "the program ended during the walk"
close_by altf4 "$pid"
trap - EXIT
