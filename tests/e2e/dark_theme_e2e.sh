#!/usr/bin/env bash
# The real program under a real dark desktop theme: GNOME's Adwaita-dark
# through Qt's GTK 3 platform theme, set in a private settings.ini.
#
#   dark_theme_e2e.sh TVA    on the X display named by TVA_E2E_DISPLAY (exit
#                            77, skipped, when it is not set)
#
# The desktop's font is DejaVu Sans 12, qt6ct's default, from the private
# fontconfig file that FONTCONFIG_FILE names when set (see CMakeLists.txt);
# no caption may touch the inside edges of its label panel.
#
# Takes screenshots of the window as it opens (TTC empty, with the caret),
# with TTC 120 and TVA % 20 typed, and with HT's result selected by Tab, and
# measures in each the WCAG contrast of the text against its background on
# the label panels and the fields: at least 4.5 everywhere. The window's own
# background must come out dark, or the theme did not take and the run says
# so instead of passing.
set -euo pipefail
exe=$1

source "$(dirname "$0")/drive_window.sh"

use_test_display
unset QT_STYLE_OVERRIDE

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/config/gtk-3.0" "$work/runtime"
chmod 700 "$work/runtime"
cat >"$work/config/gtk-3.0/settings.ini" <<'INI'
[Settings]
gtk-theme-name=Adwaita-dark
gtk-application-prefer-dark-theme=true
gtk-font-name=DejaVu Sans 12
INI
XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORMTHEME=gtk3 "$exe" &
pid=$!

wid=$(tva_window 10 "$pid")
expect_centred "$wid"
for _ in $(seq 50); do [ "$(xdotool getwindowfocus)" = "$wid" ] && break; sleep 0.1; done
[ "$(xdotool getwindowfocus)" = "$wid" ] || fail "the window did not take the keyboard focus"

# The client area as the screen shows it.
shoot() {
  import -window root -crop "346x94+$X+$Y" +repage -depth 8 "$work/$1.ppm"
}
# The window has been painted once TTC's label shows its blue, and the
# caret, which blinks, is in the picture once TTC shows more than its cream.
# Waits up to 10 s for both.
painted() {
  shoot opening
  label=$(convert "$work/opening.ppm" -format '%[pixel:p{8,8}]' info:)
  colours=$(convert "$work/opening.ppm" -crop 74x17+9+29 -format '%k' info:)
  [ "$label" = "srgb(147,201,255)" ] && [ "$colours" -gt 1 ]
}
shown=0
for _ in $(seq 100); do painted && { shown=1; break; }; sleep 0.1; done
[ "$shown" = 1 ] || fail "the window was not painted with its caret within 10 s: TTC's label shows $label, TTC $colours colour(s)"
xdotool type --delay 30 120
xdotool key Return
xdotool type --delay 30 20
# Tab selects HT's result and copies it: once the clipboard holds it, the
# program has worked through every key before.
expect_next_field HT 100.000
shoot filled

python3 - "$work" <<'PY'
import sys

def load(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    assert parts[0] == b"P6", path
    width, height = int(parts[1]), int(parts[2])
    pixels = parts[4][: width * height * 3]
    return width, [tuple(pixels[i : i + 3]) for i in range(0, len(pixels), 3)]

def luminance(rgb):
    def channel(v):
        c = v / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)

def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)

def area(image, x, y, w, h):
    width, pixels = image
    return [pixels[(y + j) * width + x + i] for j in range(h) for i in range(w)]

def most_frequent(pixels):
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    return max(counts, key=counts.get)

def hexa(rgb):
    return "#%02x%02x%02x" % rgb

failures = []
def expect(state, pixels, background=None):
    found = most_frequent(pixels)
    text = max(pixels, key=lambda p: contrast(p, found))
    ratio = contrast(text, found)
    print(f"{state:42} on {hexa(found)}: text {hexa(text)}, contrast {ratio:.2f}")
    if background is not None and found != background:
        failures.append(f"{state}: background {hexa(found)}, expected {hexa(background)}")
    if sum(p != found for p in pixels) < 3:
        failures.append(f"{state}: nothing drawn")
    if ratio < 4.5:
        failures.append(f"{state}: contrast {ratio:.2f}")

folder = sys.argv[1]
opening, filled = load(folder + "/opening.ppm"), load(folder + "/filled.ppm")

window = most_frequent(area(opening, 0, 0, 346, 94))
print(f"window background {hexa(window)}, luminance {luminance(window):.3f}")
if luminance(window) > 0.2:
    sys.exit("FAIL: the window is not dark: the dark theme did not take")

cream, silver = (255, 251, 240), (192, 192, 192)
labels = {"TTC": (6, 40, (147, 201, 255)), "TVA %": (90, 44, (140, 255, 140)),
          "HT": (174, 40, (255, 193, 193)), "Part TVA": (258, 56, (255, 255, 0))}
# Inside a label's bevel, and inside an edit's frame.
def label(image, name):
    x, w, _ = labels[name]
    return area(image, x + 1, 7, w - 2, 18)
def field(image, x):
    return area(image, x + 3, 29, 74, 17)

for name, (x, w, colour) in labels.items():
    expect(f'label "{name}"', label(opening, name), colour)
    # The inside's edges, within the bevel, show only the panel's colour.
    edges = area(opening, x + 1, 7, w - 2, 1) + area(opening, x + 1, 24, w - 2, 1) \
        + area(opening, x + 1, 7, 1, 18) + area(opening, x + w - 2, 7, 1, 18)
    if set(edges) != {colour}:
        failures.append(f'label "{name}": its caption reaches the edge of the panel')
expect("empty input with the caret (TTC)", field(opening, 6), cream)
silver_output = field(opening, 174)
if set(silver_output) != {silver}:
    failures.append("empty output (HT): not plain silver")
print(f"{'empty output (HT)':42} {'plain silver' if set(silver_output) == {silver} else 'NOT plain silver'}")

expect("filled input (TTC)", field(filled, 6), labels["TTC"][2])
expect("filled input (TVA %)", field(filled, 90), labels["TVA %"][2])
expect("written output (Part TVA)", field(filled, 258), labels["Part TVA"][2])
# HT's whole text is selected: the selection is what differs from its pink.
pink = labels["HT"][2]
ht = [(i, j) for j in range(29, 46) for i in range(177, 251) if filled[1][j * filled[0] + i] != pink]
if not ht:
    failures.append("selected text (HT): nothing drawn")
else:
    left, right = min(i for i, _ in ht), max(i for i, _ in ht)
    top, bottom = min(j for _, j in ht), max(j for _, j in ht)
    expect("selected text in an output (HT)", area(filled, left, top, right - left + 1, bottom - top + 1))

if failures:
    sys.exit("FAIL: " + "; ".join(failures))
PY

close_by altf4 "$pid"
pid=""
