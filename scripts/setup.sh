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
  desktop-file-utils appstream dpkg-dev
  xvfb xauth xdotool xclip x11-utils x11-apps imagemagick librsvg2-bin libxcb1-dev
  libx11-dev libxdamage-dev libxtst-dev
  fonts-liberation
  orca at-spi2-core dbus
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
