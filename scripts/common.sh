# Shared by the run and test commands: installs what is missing and builds.
# Sourced, not run.

PIVRA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PIVRA_BUILD="$PIVRA_ROOT/build"

PIVRA_PACKAGES=(
  build-essential cmake ninja-build pkgconf
  libgtk2.0-dev nettle-dev nlohmann-json3-dev libpugixml-dev libcsv-dev
  libsodium-dev libzxcvbn-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth
  python3-pyatspi at-spi2-core libatk-adaptor libgail-common dbus xdotool
  clang libclang-rt-14-dev clang-format clang-tidy
  python3 python3-cryptography python3-nacl
  librsvg2-bin libglib2.0-dev-bin dpkg-dev
  desktop-file-utils groff man-db x11-utils python3-gi
  keepassxc
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages that are not installed yet; does nothing (and
# needs no network) when everything is there.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "${PIVRA_PACKAGES[@]}"; do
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

# Configures once, then builds incrementally.
build_pivra() {
  if [ ! -f "$PIVRA_BUILD/build.ninja" ]; then
    cmake -S "$PIVRA_ROOT" -B "$PIVRA_BUILD" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIVRA_WERROR=ON
  fi
  cmake --build "$PIVRA_BUILD"
}
