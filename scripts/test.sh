#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the core and window
# tests through CTest (window tests under xvfb-run), the clang-format and
# clang-tidy checks, the same tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of each fuzz target on its seed
# corpus.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages
build_pivra
ctest --test-dir "$PIVRA_BUILD" --output-on-failure -j "$(nproc)"
"$PIVRA_ROOT/scripts/check-style.sh"
"$PIVRA_ROOT/scripts/sanitize.sh"
"$PIVRA_ROOT/scripts/fuzz-smoke.sh"
echo "All tests passed."
