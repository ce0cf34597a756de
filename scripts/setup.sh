# Shared by scripts/run and scripts/test: installs what the build needs on a
# Debian or Ubuntu machine, and configures and builds a preset.
# Sourced, not run.

# Everything the project builds, tests and measures with, from Debian packages.
TVA_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  libgtest-dev libbenchmark-dev
  clang libclang-rt-dev
  python3 binutils
  googletest g++-aarch64-linux-gnu qemu-user qemu-user-static
  desktop-file-utils appstream dpkg-dev
  xvfb xauth xdotool xclip x11-utils x11-apps imagemagick librsvg2-bin libxcb1-dev
  libx11-dev libxdamage-dev libxtst-dev
  fonts-liberation fonts-cantarell fonts-noto-core fonts-dejavu
  qt6-gtk-platformtheme gnome-themes-extra
  orca at-spi2-core dbus speech-dispatcher speech-dispatcher-audio-plugins python3-speechd
)

tva_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

tva_install_deps() {
  local missing=() pkg
  for pkg in "${TVA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

tva_build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)"
}

# The core and its tests alone (no window, no benchmarks) in build/<name>,
# Release, with the extra cmake arguments given.
tva_build_core() {
  local name=$1
  shift
  cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=Release -DTVA_BUILD_WINDOW=OFF -DTVA_BUILD_BENCH=OFF "$@" >/dev/null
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
  tva_build_core arm64 -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DGTest_DIR="$gtest/install/lib/cmake/GTest"
}
