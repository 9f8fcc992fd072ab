#!/usr/bin/env bash
# Installs what is missing, builds, lays out Pivra_config beside the program
# and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages
build_pivra
mkdir -p "$PIVRA_BUILD/bin/Pivra_config/users"
exec "$PIVRA_BUILD/bin/pivra"
