# Sourced by run_acceptance.sh and run_faults.sh: the set-up both suites share.
# The Python tests run in a private D-Bus session, with a clean environment,
# a scratch home and an overall time limit; every process the run started is
# gone when it returns.

# Sets bin_dir to the absolute folder of the built pivra named by the first
# argument, or stops with the usage line.
session_require_program() {
  if [ $# -lt 1 ] || [ ! -x "$1/pivra" ]; then
    echo "usage: $0 <folder holding the built pivra> [unittest names...]" >&2
    exit 2
  fi
  bin_dir="$(cd "$1" && pwd)"
}

session_require_tools() {
  for tool in Xvfb xdotool dbus-run-session /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
  done
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing: python3-pyatspi" >&2; exit 2; }
}

# session_run <suite name> <seconds> <test folder> [NAME=value...] -- <unittest names...>
# Runs the unittest names from the test folder, with bin_dir and the extra
# NAME=value settings as the only environment besides the basics, and exits
# with the run's status.
session_run() {
  local suite="$1" limit="$2" test_dir="$3"
  shift 3
  local extra_env=()
  while [ "$1" != -- ]; do
    extra_env+=("$1")
    shift
  done
  shift

  scratch="$(mktemp -d "${TMPDIR:-/tmp}/pivra-$suite.XXXXXX")"
  trap 'rm -rf "$scratch"' EXIT
  mkdir -m 700 "$scratch/home" "$scratch/runtime" "$scratch/tmp"

  # Screenshots of failing tests are kept here.
  local screens="${PIVRA_SCREENS_DIR:-${TMPDIR:-/tmp}/pivra-$suite-screens}"

  # The suite's own session bus and AT-SPI bus live and die with this run; no
  # setting of the caller's desktop reaches the program.
  cd "$test_dir"
  env -i \
    PATH=/usr/local/bin:/usr/bin:/bin \
    HOME="$scratch/home" \
    XDG_RUNTIME_DIR="$scratch/runtime" \
    TMPDIR="$scratch/tmp" \
    LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    PIVRA_BIN_DIR="$bin_dir" \
    "${extra_env[@]}" \
    PIVRA_SCREENS_DIR="$screens" \
    PIVRA_ACCEPTANCE_TRACE="${PIVRA_ACCEPTANCE_TRACE:-}" \
    timeout --kill-after=20 "$limit" \
    dbus-run-session -- /usr/bin/python3 -W ignore::DeprecationWarning -m unittest -v "$@" &
  run=$!
  # Stopped from outside (CTest's own timeout, Ctrl-C): stop the run too, which
  # takes its programs, X server and buses with it.
  trap 'kill -TERM "$run" 2>/dev/null' TERM INT HUP
  local status=0
  wait "$run" || status=$?
  if [ "$status" -ge 128 ]; then wait "$run" 2>/dev/null || true; fi
  exit "$status"
}
