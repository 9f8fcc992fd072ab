#!/usr/bin/env bash
# Runs the fault tests against a built program:
#   run_faults.sh <folder holding the built pivra and pivra_crash_store_driver> [unittest names...]
# in a private D-Bus session, with a clean environment and an overall time
# limit; every process it started is gone when it returns.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../acceptance/session.sh"

session_require_program "$@"
shift
[ $# -gt 0 ] || set -- test_crash_safety test_refused_writes test_damaged_inputs test_read_only
driver="${PIVRA_CRASH_DRIVER:-$bin_dir/pivra_crash_store_driver}"
if [ ! -x "$driver" ]; then
  echo "missing: $driver (build the pivra_crash_store_driver target)" >&2
  exit 2
fi
session_require_tools
session_run faults "${PIVRA_FAULTS_SECONDS:-480}" "$here" \
  PIVRA_CRASH_DRIVER="$driver" \
  PIVRA_UPGRADE_DRIVER="${PIVRA_UPGRADE_DRIVER:-$bin_dir/pivra_crash_upgrade_driver}" \
  PIVRA_UPGRADE_KILLS="${PIVRA_UPGRADE_KILLS:-}" \
  PIVRA_CRASH_KILLS="${PIVRA_CRASH_KILLS:-}" \
  PIVRA_CRASH_SEED="${PIVRA_CRASH_SEED:-}" \
  -- "$@"
