#!/usr/bin/env bash
# Fails when a source file differs from what clang-format makes of it (src/,
# tests/, bench/, fuzz/), or when clang-tidy (the checks in .clang-tidy) finds
# anything in src/. Needs the build's compile_commands.json: run after a build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cd "$PIVRA_ROOT"
mapfile -t sources < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
clang-format --dry-run -Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files as formatted."

if [ ! -f "$PIVRA_BUILD/compile_commands.json" ]; then
  echo "No $PIVRA_BUILD/compile_commands.json: build first." >&2
  exit 1
fi
# One clang-tidy per core; the headers under src/ are checked through the
# sources that include them.
run-clang-tidy -p "$PIVRA_BUILD" -j "$(nproc)" -quiet "$PIVRA_ROOT/src/" >"$PIVRA_BUILD/clang-tidy.log" 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' "$PIVRA_BUILD/clang-tidy.log" | grep -E 'warning:|error:' | sort -u >&2 ||
    cat "$PIVRA_BUILD/clang-tidy.log" >&2
  echo "clang-tidy found the above (full log: $PIVRA_BUILD/clang-tidy.log)." >&2
  exit 1
}
echo "clang-tidy: nothing found in src/."
