#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly on its
# seed corpus. New inputs go to a scratch folder, never into the repository.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${PIVRA_FUZZ_SECONDS:-5}"
fuzz_build="$PIVRA_ROOT/build-fuzz"

if [ ! -f "$fuzz_build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$PIVRA_ROOT" -B "$fuzz_build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIVRA_FUZZ=ON
fi
cmake --build "$fuzz_build"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
shopt -s nullglob
for fuzzer in "$fuzz_build"/bin/*_fuzzer; do
  name="$(basename "$fuzzer")"
  corpus="$PIVRA_ROOT/fuzz/corpus/${name%_fuzzer}"
  mkdir -p "$scratch/$name"
  dirs=("$scratch/$name")
  [ -d "$corpus" ] && dirs+=("$corpus")
  echo "== $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "${dirs[@]}" 2>"$scratch/$name.log" \
    || { tail -n 60 "$scratch/$name.log"; exit 1; }
  grep -E '^stat::number_of_executed_units' "$scratch/$name.log" || true
done
