# Shared by the scripts in scripts/ and bench/startup.sh: installs what a
# script needs on a Debian or Ubuntu machine, configures and builds a
# preset, starts a private Xvfb. Sourced, not run.

# What building and running the program needs, and nothing more (scripts/run).
TVA_RUN_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n libxcb1-dev
  fonts-liberation
)

# What the tests of a plain build need beyond that (the packager's build in
# the README: cmake -B build && cmake --build build && ctest): GoogleTest, the
# reference comparison's Python, and the install and icon checks' tools.
TVA_CHECK_PACKAGES=(
  libgtest-dev python3
  desktop-file-utils appstream dpkg-dev file imagemagick
)

# Everything the project builds, tests and measures with, from Debian packages
# (scripts/test): the above, and the benchmarks, the fuzzers, the cross
# builds, the desktop fonts, the X display and what the end-to-end tests
# start on it.
TVA_PACKAGES=(
  "${TVA_RUN_PACKAGES[@]}"
  "${TVA_CHECK_PACKAGES[@]}"
  libbenchmark-dev libx11-dev libxdamage-dev libxtst-dev
  clang libclang-rt-dev binutils
  googletest g++-aarch64-linux-gnu qemu-user qemu-user-static
  xvfb xauth xdotool xclip x11-utils x11-apps librsvg2-bin
  fontconfig fonts-cantarell fonts-noto-core fonts-dejavu
  qt6-gtk-platformtheme gnome-themes-extra
  orca at-spi2-core dbus speech-dispatcher speech-dispatcher-audio-plugins python3-speechd
  mutter metacity xfwm4 openbox kwin-x11 kwin-style-breeze wmctrl
)

tva_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

# Installs the packages given (by default TVA_PACKAGES) that are missing.
tva_install_deps() {
  local missing=() pkg
  [ $# -gt 0 ] || set -- "${TVA_PACKAGES[@]}"
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # sudo starts apt-get with a clean environment: env carries the setting
  # through it. Two scripts installing at once (two clones on one machine,
  # or on one Debian 13 of scripts/debian13) take turns: apt-get would
  # otherwise fail at once on the other's lock.
  local lock=(flock /var/cache/apt/tva-install.lock)
  "${sudo[@]}" "${lock[@]}" apt-get update -qq
  "${sudo[@]}" "${lock[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures the preset (with the extra cmake arguments given) and builds it.
tva_build() {
  local preset=$1
  shift
  cmake --preset "$preset" -DTVA_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)"
}

# A value from a configured build's CMake cache (the project's version, for
# one: CMAKE_PROJECT_VERSION); fails when it has none.
tva_cmake_cache_value() {
  local value
  value=$(sed -nE "s/^$2:[A-Z]+=//p" "$1/CMakeCache.txt")
  [ -n "$value" ] || { echo "no $2 in $1/CMakeCache.txt" >&2; return 1; }
  echo "$value"
}

# The core and its tests alone (no window, no benchmarks) in build/<name>,
# Release, with the extra cmake arguments given.
tva_build_core() {
  local name=$1
  shift
  cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=Release -DTVA_BUILD_WINDOW=OFF -DTVA_BUILD_BENCH=OFF \
    -DTVA_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
  cmake --build "build/$name" --parallel "$(nproc)"
}

# The core's tests cross-built for 64-bit ARM, run under qemu-aarch64.
# GoogleTest is built first for that processor from Debian's sources in
# /usr/src/googletest, once per build folder.
tva_build_arm64() {
  local toolchain gtest
  toolchain="$(tva_root)/cmake/aarch64-linux-gnu.cmake"
  gtest="$(tva_root)/build/arm64-gtest"
  if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$gtest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest/install" >/dev/null
    cmake --build "$gtest" --parallel "$(nproc)"
    cmake --install "$gtest" >/dev/null
  fi
  tva_build_core arm64 -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DGTest_DIR="$gtest/install/lib/cmake/GTest" \
    -DTVA_FUZZ_REPLAY=ON
}

# Starts Xvfb on a free display, with a 1280 x 1024 screen. -noreset keeps
# the server up between clients (it would otherwise reset when the last one
# leaves, and refuse the next one's first connection). Sets TVA_XVFB_DISPLAY
# (":N") and TVA_XVFB_PID; the caller stops it (tva_stop_xvfb). When Xvfb
# does not start within 10 s, says so with what Xvfb said and returns 1.
tva_start_xvfb() {
  local displayfd log number=""
  displayfd=$(mktemp)
  log=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$displayfd" 2>"$log" &
  TVA_XVFB_PID=$!
  for _ in $(seq 100); do
    number=$(head -n1 "$displayfd")
    [ -n "$number" ] && break
    kill -0 "$TVA_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$displayfd"
  if [ -z "$number" ]; then
    echo "Xvfb did not start: $(tail -n 5 "$log" | tr '\n' ' ')" >&2
    rm -f "$log"
    kill "$TVA_XVFB_PID" 2>/dev/null || true
    TVA_XVFB_PID=
    return 1
  fi
  rm -f "$log"
  TVA_XVFB_DISPLAY=":$number"
}

tva_stop_xvfb() {
  [ -n "${TVA_XVFB_PID:-}" ] && kill "$TVA_XVFB_PID" 2>/dev/null || true
}

# A Wine prefix of its own in the folder given, for the Windows tests and
# benchmarks, on the X display already in DISPLAY: Wine asks nothing and
# writes nothing outside the folder. Exports WINEPREFIX and what goes with it;
# the caller ends the prefix's server (wineserver -k) and removes the folder.
tva_wine_prefix() {
  local scratch=$1
  export WINEPREFIX=$scratch/wine WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko install dialogs, and no menu entries written into the
  # user's own desktop for what an installer adds to the Start menu.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  echo "Preparing Wine in $WINEPREFIX"
  wineboot --init </dev/null >/dev/null 2>&1
  wineserver -w
  # The server and Wine's own services stay up from here on, started outside
  # the programs run: a service started by a test would hold its output open.
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1
  # Windows has Arial, which Debian cannot ship: the prefix gets Liberation
  # Sans, drawn to Arial's metrics, under Arial's name, as fontconfig does on
  # Linux. Debian's Wine reads its own fonts (Tahoma, the system font;
  # Marlett, which draws the caption buttons) only from the prefix's Fonts
  # folder, where Windows keeps its fonts too.
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f >/dev/null 2>&1
}

# Brings back to build/windows/ what a Windows build or test run in the
# Debian 13 chroot (scripts/debian13) made there: the program, the empty
# window, the installer and the virtual desktop's screenshot, those it made.
tva_windows_outputs_back() {
  local copy f copied=()
  copy=$(scripts/debian13 --path)
  mkdir -p build/windows
  for f in "$copy"/build/windows/{tva.exe,tva_bare.exe,tva-*-setup.exe,screenshot-windows.png}; do
    if [ -f "$f" ]; then
      cp "$f" build/windows/
      copied+=("${f##*/}")
    fi
  done
  echo "Copied to $(pwd)/build/windows: ${copied[*]}"
}
