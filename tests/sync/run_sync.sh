#!/usr/bin/env bash
# Runs the two-computer tests against a built program:
#   run_sync.sh <folder holding the built pivra and pivra-cli> [unittest names...]
# in a private D-Bus session, with a clean environment and an overall time
# limit; every process it started (the programs, the two Syncthings) is gone
# when it returns.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../acceptance/session.sh"

session_require_program "$@"
shift
[ $# -gt 0 ] || set -- test_two_computers
if [ ! -x "$bin_dir/pivra-cli" ]; then
  echo "missing: $bin_dir/pivra-cli" >&2
  exit 2
fi
command -v syncthing >/dev/null || { echo "missing: syncthing" >&2; exit 2; }
session_require_tools
session_run sync "${PIVRA_SYNC_SECONDS:-540}" "$here" -- "$@"
