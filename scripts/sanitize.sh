#!/usr/bin/env bash
# Builds the core, the command-line companion and the in-process tests with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them. Any report,
# a leak in our code included, fails the run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

asan_build="$PIVRA_ROOT/build-asan"
if [ ! -f "$asan_build/build.ninja" ]; then
  cmake -S "$PIVRA_ROOT" -B "$asan_build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DPIVRA_WERROR=ON -DPIVRA_SANITIZE=ON
fi
cmake --build "$asan_build" --target pivra_unit_tests pivra-cli \
  $(ninja -C "$asan_build" -t targets all 2>/dev/null | grep -q '^pivra_ui_tests:' && echo pivra_ui_tests)

# Full stacks: GTK and GLib have no frame pointers, so the fast unwinder stops
# at g_malloc and the suppressions by library could never match.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PIVRA_ROOT/tests/sanitizer/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0"

"$asan_build/bin/pivra_unit_tests" --gtest_brief=1
/usr/bin/python3 "$PIVRA_ROOT/tests/cli/cli_test.py" "$asan_build/bin/pivra-cli"
/usr/bin/python3 "$PIVRA_ROOT/tests/cli/keepass_test.py" "$asan_build/bin/pivra-cli"
if [ -x "$asan_build/bin/pivra_ui_tests" ]; then
  xvfb-run -a "$asan_build/bin/pivra_ui_tests" --gtest_brief=1
fi
echo "Sanitizer run passed."
