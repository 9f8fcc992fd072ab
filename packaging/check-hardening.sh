#!/usr/bin/env bash
# Checks that programs were built with the hardening the release promises:
#   check-hardening.sh PROGRAM...
# position-independent (PIE), full RELRO (relro + bind now), stack protector,
# and _FORTIFY_SOURCE's checked functions. Prints one line per program and
# exits 1 when anything is missing.
set -euo pipefail

status=0
for program in "$@"; do
  header="$(readelf -h "$program")"
  dynamic="$(readelf -d "$program")"
  segments="$(readelf -l "$program")"
  symbols="$(readelf --dyn-syms -W "$program")"
  missing=()
  grep -q 'Type:[[:space:]]*DYN' <<<"$header" && grep -q 'FLAGS_1.*PIE' <<<"$dynamic" ||
    missing+=("PIE")
  grep -q 'GNU_RELRO' <<<"$segments" || missing+=("relro")
  grep -Eq 'BIND_NOW|FLAGS.*[[:space:]]NOW' <<<"$dynamic" || missing+=("bind now")
  grep -q '__stack_chk_fail' <<<"$symbols" || missing+=("stack protector")
  fortified="$(grep -Eo '__[a-z_]+_chk' <<<"$symbols" | grep -vx '__stack_chk' | sort -u | tr "\n" " " || true)"
  [ -n "$fortified" ] || missing+=("_FORTIFY_SOURCE")
  if [ "${#missing[@]}" -eq 0 ]; then
    echo "$program: PIE, relro, bind now, stack protector, fortified: $fortified"
  else
    echo "$program: missing ${missing[*]}" >&2
    status=1
  fi
done
exit "$status"
