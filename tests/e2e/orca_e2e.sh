#!/usr/bin/env bash
# The real program read by the real Orca screen reader.
#
#   orca_e2e.sh TVA   on the X display named by TVA_E2E_DISPLAY (exit 77,
#                     skipped, when it is not set)
#
# Starts a private session bus, the AT-SPI bus, a private speech server that
# makes no sound and Orca with braille turned off, so that nothing needs a
# sound device and what Orca says goes to its debug log as "SPEECH OUTPUT"
# lines. Then starts the program with accessibility on, drives it with
# xdotool (Orca's speak-title command, an amount, Tab through the four
# fields into the mode buttons, an arrow, Tab out and Shift+Tab back, twice,
# Space to switch the mode, Shift+Tab back) and waits, a bounded time per
# key, for what Orca must say: the window's title, each field's label and
# role, "read only" on outputs, the computed values, each mode button's name
# and whether it is selected; and, where the focus comes back to the
# selected button, that Orca names no other one before the next Tab.
#
# Orca refuses to start while another Orca of the same user runs, and the
# services it needs outlive a killed test unless something ends them. So the
# test runs in a PID namespace of its own where the system allows one: it
# sees no other Orca there, and the kernel ends everything it started when
# it exits. Elsewhere it ends its processes itself.
set -euo pipefail
exe=$1

source "$(dirname "$0")/drive_window.sh"

use_test_display
command -v orca >/dev/null || fail "orca is not installed (scripts/setup.sh installs it)"

if [ -z "${TVA_ORCA_ISOLATED:-}" ]; then
  if unshare --pid --fork --kill-child --mount-proc true 2>/dev/null; then
    TVA_ORCA_ISOLATED=1 exec unshare --pid --fork --kill-child --mount-proc "$0" "$@"
  fi
  echo "no PID namespace here: running beside the system's processes"
fi

scratch=$(mktemp -d)
pids=()
cleanup() {
  local pid
  # Last started, first ended: the program, Orca, then the buses.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Everything the session writes stays in the scratch folder; Orca speaks
# English whatever the machine's language, and GSettings reads no dconf.
unset LANGUAGE LANG
export LC_ALL=C.UTF-8
export HOME=$scratch/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$scratch/run
export GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$scratch/orca-prefs"
chmod 700 "$XDG_RUNTIME_DIR"

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  "$@"
}

# 1. The session bus.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
  --print-address=3 3>"$scratch/bus-address" 2>"$scratch/dbus.log" &
pids+=($!)
wait_for 100 test -s "$scratch/bus-address" || fail "the session bus did not start: $(cat "$scratch/dbus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$scratch/bus-address")
export DBUS_SESSION_BUS_ADDRESS

# 2. The AT-SPI bus. Its registry daemon starts on demand on that bus.
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || fail "at-spi-bus-launcher not found (package at-spi2-core)"
"$launcher" --launch-immediately >"$scratch/at-spi.log" 2>&1 &
pids+=($!)
a11y_bus_up() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null |
    grep -q 'unix:'
}
wait_for 100 a11y_bus_up || fail "the AT-SPI bus did not start: $(cat "$scratch/at-spi.log")"

# 3. A speech server that makes no sound. Orca logs what it says on its own
# commands (speak title, where am I, flat review) only while speech is on,
# so it speaks to a private speech-dispatcher whose one output module is the
# dummy module. That module plays a recorded message through the first sound
# player it finds on its PATH, which has none here, and the server's audio
# goes to ALSA's null device, which drops it.
speechd=$(command -v speech-dispatcher) || fail "speech-dispatcher is not installed (scripts/setup.sh installs it)"
mkdir -p "$scratch/speechd" "$scratch/no-player"
cat >"$scratch/speechd/speechd.conf" <<'EOF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
AudioOutputMethod "alsa"
AudioALSADevice "null"
EOF
sd_socket=$XDG_RUNTIME_DIR/speechd.sock
PATH=$scratch/no-player "$speechd" --run-single --timeout 0 --config-dir "$scratch/speechd" \
  --communication-method unix_socket --socket-path "$sd_socket" --log-dir "$scratch/speechd" \
  --pid-file "$scratch/speechd/pid" </dev/null >"$scratch/speechd.out" 2>&1 &
pids+=($!)
wait_for 100 test -S "$sd_socket" || fail "speech-dispatcher did not start: $(cat "$scratch/speechd.out")"
export SPEECHD_ADDRESS=unix_socket:$sd_socket

# 4. Orca, speaking to that server and into its debug log. Orca writes that
# log through a buffered file; its user customizations (Python, loaded from
# the settings folder at start) make each line reach the file at once, so
# the test can follow what Orca says while it runs.
log=$scratch/orca.log
cat >"$scratch/orca-prefs/orca-customizations.py" <<'EOF'
from orca import debug
if debug.debugFile:
    debug.debugFile.reconfigure(line_buffering=True)
EOF
orca --enable speech --disable braille --user-prefs "$scratch/orca-prefs" --debug-file "$log" \
  </dev/null >"$scratch/orca.out" 2>&1 &
pids+=($!)
# Orca has its listeners in place once it enters its main loop: the last
# line it logs before that is "Startup complete notification made" in Orca
# 43 and "Starting Atspi main event loop" in Orca 48, which logs no
# "Startup complete".
orca_ready() { grep -qE 'ORCA: (Startup complete|Starting Atspi main event loop)' "$log" 2>/dev/null; }
wait_for 300 orca_ready || fail "Orca did not start: $(cat "$scratch/orca.out")"

# What Orca said so far, one utterance a line, and what it said after the
# first N utterances.
spoken() { sed -n "s/.*SPEECH OUTPUT: '\(.*\)' *{.*/\1/p" "$log"; }
spoken_count() { spoken | wc -l; }
spoken_after() { spoken | tail -n "+$(($1 + 1))"; }

# True when one of the utterances on standard input says PHRASE: as whole
# words inside it, and not right after "not" (so "selected radio button" is
# not heard in "not selected radio button"). Orca 43 says a control's name,
# state and role in separate utterances ("TTC-TVA." then "selected radio
# button"), Orca 48 in one ("TTC-TVA selected radio button."), sometimes
# without the closing period, and speaks the keys pressed ("tab") between
# them.
says() {
  local phrase=$1 line
  while IFS= read -r line; do
    line=" $line "
    line=${line//" not $phrase"/ }
    [[ $line =~ [^[:alnum:]_]"$phrase"[^[:alnum:]_] ]] && return 0
  done
  return 1
}

# Runs the keys of one step (xdotool commands; none for what Orca says
# unprompted, counted from the last mark), then waits until Orca has said
# every expected phrase after the keys. Reports what it heard instead on
# failure.
#
# A phrase marked "never:" must not be said in the step. Orca has said all
# that the step's keys made it say once it speaks on what comes after them:
# such a step ends with keys that move the focus again ("then:KEYS") and
# waits for what Orca says on that move ("marker:PHRASE"); the phrase must
# not come before. Orca handles focus events in the order they came, so
# what it says on the marker comes after whatever it says on the step's
# keys, however slow it is; a fixed wait would let a slow Orca pass. A
# command of Orca's own, such as speak title, would not do: Orca 48 runs its
# commands at once, ahead of the events it has queued.
step() {
  local name=$1 keys=$2 want then="" marker="" mark marker_line=0
  local wanted=() nevers=()
  shift 2
  for want in "$@"; do
    case $want in
      never:*) nevers+=("${want#never:}") ;;
      then:*) then=${want#then:} ;;
      marker:*) marker=${want#marker:} ;;
      *) wanted+=("$want") ;;
    esac
  done
  [ ${#nevers[@]} -eq 0 ] || { [ -n "$then" ] && [ -n "$marker" ]; } ||
    fail "$name: a step with never: ends with then: and marker:"
  if [ -n "$keys" ]; then
    from=$(spoken_count)
    eval "$keys"
  fi
  if ! wait_for 100 heard_all; then
    report_heard "$name"
    grep -E 'is not active window|lacks state active' "$log" | tail -n 3 | sed 's/^/  log: /' >&2 || true
    fail "$name: expected ${wanted[*]}"
  fi
  if [ -n "$then" ]; then
    mark=$(spoken_count)
    eval "$then"
    wait_for 100 heard_marker || { report_heard "$name"; fail "$name: Orca did not say \"$marker\" after $then"; }
    for want in "${nevers[@]}"; do
      if spoken_after "$from" | head -n "$((marker_line - from - 1))" | says "$want"; then
        report_heard "$name"
        fail "$name: Orca also said \"$want\""
      fi
    done
  fi
  echo "ok: $name: $(printf '"%s" ' "${wanted[@]}")${nevers:+never: $(printf '"%s" ' "${nevers[@]}")}"
}
# For step, on its variables: Orca has said every wanted phrase after the
# step's keys; Orca has said the marker after the marker's keys (its line
# goes to marker_line).
heard_all() {
  local new want
  new=$(spoken_after "$from")
  for want in "${wanted[@]}"; do says "$want" <<<"$new" || return 1; done
}
heard_marker() {
  local utterance line=$mark
  while IFS= read -r utterance; do
    line=$((line + 1))
    says "$marker" <<<"$utterance" && { marker_line=$line; return 0; }
  done < <(spoken_after "$mark")
  return 1
}
report_heard() {
  echo "Orca said after \"$1\":" >&2
  spoken_after "$from" | sed 's/^/  | /' >&2
}

# 5. The program, with accessibility on whatever the desktop says.
from=$(spoken_count)
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$exe" >"$scratch/tva.out" 2>&1 &
pids+=($!)
tva_pid=$!
wid=$(tva_window 10 "$tva_pid")
window_focused() { [ "$(xdotool getwindowfocus)" = "$wid" ]; }
wait_for 50 window_focused || fail "the window did not take the keyboard focus"

# The window and the field that has the focus at start. The window is a
# frame to Orca, so Insert+KP_Enter (speak title) has a title to say.
# Orca leaves out the title's leading space.
step "window shown" "" "${TVA_WINDOW_TITLE# } frame" "TTC text"
step "speak title" "xdotool key Insert+KP_Enter" "${TVA_WINDOW_TITLE# }"

# Mode 1: TTC and TVA % are inputs, HT and Part TVA read-only outputs.
step "Tab to TVA %" "xdotool type --delay 30 120; xdotool key Tab" "TVA % text"
step "Tab to HT" "xdotool type --delay 30 20; xdotool key Tab" "HT read only text" "100.000"
step "Tab to Part TVA" "xdotool key Tab" "Part TVA read only text" "20.000"
step "Tab to the mode buttons" "xdotool key Tab" "TTC-TVA" "selected radio button"
step "Right arrow" "xdotool key Right" "TVA-HT" "not selected radio button"

# Only the selected button is a tab stop: Tab leaves the group from the
# button the arrow focused, and Shift+Tab comes back to TTC-TVA. Orca must
# name that button only: Space there would not switch the mode. Tab, to
# TTC, ends the step.
step "Tab out of the mode buttons" "xdotool key Tab" "TTC text"
step "Shift+Tab back to the mode buttons" "xdotool key shift+Tab" "TTC-TVA" "selected radio button" \
  "never:TVA-HT" "never:not selected radio button" "then:xdotool key Tab" "marker:TTC text"
step "Shift+Tab back once more" "xdotool key shift+Tab" "TTC-TVA" "selected radio button"
step "Right arrow again" "xdotool key Right" "TVA-HT" "not selected radio button"

# Space selects TVA-HT: mode 2 empties the fields and puts the focus in
# TVA %; TTC is an output now, and the group's tab stop is TVA-HT, the only
# button Orca names there.
step "Space switches to TVA-HT" "xdotool key space" "TVA % text"
step "Shift+Tab to TTC" "xdotool key shift+Tab" "TTC read only text"
step "Shift+Tab to the mode buttons" "xdotool key shift+Tab" "TVA-HT" "selected radio button" \
  "never:TTC-TVA" "never:not selected radio button" "then:xdotool key Tab" "marker:TTC read only text"

kill -0 "$tva_pid" 2>/dev/null || fail "the program ended during the test: $(cat "$scratch/tva.out")"
echo "Orca spoke every label, role, value and mode state"
