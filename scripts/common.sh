# Shared by the run, test and package commands: installs what is missing and
# builds.
# Sourced, not run.

PIVRA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PIVRA_BUILD="$PIVRA_ROOT/build"

# What building the programs and the release package takes: the compiler and
# build tools, the libraries' -dev packages, and for the packaging step
# rsvg-convert (the icon's bitmaps), glib-compile-resources (the icons compiled
# into pivra) and dpkg-buildflags (the release's hardening flags). readelf and
# ldd, used by the hardening check and the licence notices, come with
# build-essential and the base system.
PIVRA_BUILD_PACKAGES=(
  build-essential cmake ninja-build pkgconf
  libgtk2.0-dev libxss-dev nettle-dev nlohmann-json3-dev libpugixml-dev libcsv-dev
  libsodium-dev libzxcvbn-dev libicu-dev libjansson-dev wspanish
  librsvg2-bin libglib2.0-dev-bin dpkg-dev
)

# What only the tests, the checks and the benchmarks add: a build tree
# configured with its tests (scripts/run.sh's too) needs GoogleTest and
# xvfb-run; the window and acceptance tests drive the program over AT-SPI
# under Xvfb; the package test validates the desktop entry and renders the
# manual pages; clang builds the fuzz targets and checks the style; the Python
# modules and keepassxc check the file formats against independent code;
# syncthing keeps two copies of a user's folder in step for the sync tests;
# gdb's gcore takes the core image of a locked program.
PIVRA_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev
  xvfb xauth
  python3-pyatspi at-spi2-core libatk-adaptor libgail-common dbus xdotool
  clang libclang-rt-14-dev clang-format clang-tidy
  python3 python3-cryptography python3-nacl
  desktop-file-utils groff man-db x11-utils python3-gi
  keepassxc syncthing gdb
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs those of the given Debian packages that are not installed yet;
# does nothing (and needs no network) when everything is there.
install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Everything: building, running and testing.
ensure_packages() {
  install_missing "${PIVRA_BUILD_PACKAGES[@]}" "${PIVRA_TEST_PACKAGES[@]}"
}

# Only what the release build and its package need (scripts/package.sh).
ensure_build_packages() {
  install_missing "${PIVRA_BUILD_PACKAGES[@]}"
}

# Configures once, then builds incrementally.
build_pivra() {
  if [ ! -f "$PIVRA_BUILD/build.ninja" ]; then
    cmake -S "$PIVRA_ROOT" -B "$PIVRA_BUILD" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIVRA_WERROR=ON
  fi
  cmake --build "$PIVRA_BUILD"
}
