#!/usr/bin/env bash
# Builds the release package: a Release build with Debian's hardening flags in
# its own folder, build-release/, checked and packed into
# build-release/pivra-<version>-linux-<processor>.tar.gz. Installs only what
# building and packing take, none of the test tools: the release tree has no
# tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_build_packages
release="$PIVRA_ROOT/build-release"
if [ ! -f "$release/build.ninja" ]; then
  cmake -S "$PIVRA_ROOT" -B "$release" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DPIVRA_HARDEN=ON -DPIVRA_TESTS=OFF
fi
cmake --build "$release" --target package
bash "$PIVRA_ROOT/packaging/check-hardening.sh" "$release/bin/pivra" "$release/bin/pivra-cli"
ls -l "$release"/pivra-*.tar.gz
