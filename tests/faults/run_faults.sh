#!/usr/bin/env bash
# Runs the fault tests against a built program:
#   run_faults.sh <folder holding the built pivra and pivra_crash_store_driver> [unittest names...]
# in a private D-Bus session, with a clean environment and an overall time
# limit; every process it started is gone when it returns.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -x "$1/pivra" ]; then
  echo "usage: $0 <folder holding the built pivra> [unittest names...]" >&2
  exit 2
fi
bin_dir="$(cd "$1" && pwd)"
shift
[ $# -gt 0 ] || set -- test_crash_safety test_refused_writes test_damaged_inputs
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
limit="${PIVRA_FAULTS_SECONDS:-360}"
driver="${PIVRA_CRASH_DRIVER:-$bin_dir/pivra_crash_store_driver}"
if [ ! -x "$driver" ]; then
  echo "missing: $driver (build the pivra_crash_store_driver target)" >&2
  exit 2
fi

for tool in Xvfb xdotool dbus-run-session /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing: python3-pyatspi" >&2; exit 2; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/pivra-faults.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/home" "$scratch/runtime" "$scratch/tmp"

# Screenshots of failing tests are kept here.
screens="${PIVRA_SCREENS_DIR:-${TMPDIR:-/tmp}/pivra-faults-screens}"

cd "$here"
env -i \
  PATH=/usr/local/bin:/usr/bin:/bin \
  HOME="$scratch/home" \
  XDG_RUNTIME_DIR="$scratch/runtime" \
  TMPDIR="$scratch/tmp" \
  LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  PIVRA_BIN_DIR="$bin_dir" \
  PIVRA_CRASH_DRIVER="$driver" \
  PIVRA_CRASH_KILLS="${PIVRA_CRASH_KILLS:-}" \
  PIVRA_CRASH_SEED="${PIVRA_CRASH_SEED:-}" \
  PIVRA_SCREENS_DIR="$screens" \
  PIVRA_ACCEPTANCE_TRACE="${PIVRA_ACCEPTANCE_TRACE:-}" \
  timeout --kill-after=20 "$limit" \
  dbus-run-session -- /usr/bin/python3 -W ignore::DeprecationWarning -m unittest -v "$@" &
run=$!
# Stopped from outside (CTest's own timeout, Ctrl-C): stop the run too, which
# takes its programs, X server and buses with it.
trap 'kill -TERM "$run" 2>/dev/null' TERM INT HUP
status=0
wait "$run" || status=$?
if [ "$status" -ge 128 ]; then wait "$run" 2>/dev/null || true; fi
exit "$status"
