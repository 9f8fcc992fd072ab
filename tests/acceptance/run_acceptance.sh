#!/usr/bin/env bash
# Runs the acceptance suite against a built program:
#   run_acceptance.sh <folder holding the built pivra> [unittest names...]
# in a private D-Bus session, with a clean environment and an overall time
# limit; every process it started is gone when it returns.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/session.sh"

session_require_program "$@"
shift
[ $# -gt 0 ] || set -- test_acceptance
session_require_tools
session_run acceptance "${PIVRA_ACCEPTANCE_SECONDS:-600}" "$here" -- "$@"
