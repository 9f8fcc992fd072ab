#!/usr/bin/env bash
# Gathers the licence notices of Pivra and of the libraries it uses into one
# folder:
#   licence-notices.sh DEST LICENCE [PACKAGE...] -- PROGRAM...
# LICENCE is Pivra's own licence (COPYING), copied to DEST/pivra.txt. For
# every shared library that a PROGRAM links directly (its NEEDED entries) the
# Debian package that holds it is found, and that package's copyright file is
# copied to DEST/<package>.txt. The PACKAGEs before "--" are libraries
# compiled into the programs from their headers only, which leave no NEEDED
# entry; their copyright files are copied the same way. DEST/LEEME.txt names
# Pivra's own licence and lists both groups. A library that no Debian package
# holds stops the run, so a package is never shipped without the notice of
# something it links.
set -euo pipefail

die() {
  echo "licence-notices: $*" >&2
  exit 1
}

[ $# -ge 4 ] || die "usage: licence-notices.sh DEST LICENCE [PACKAGE...] -- PROGRAM..."
dest="$1"
own_licence="$2"
shift 2
[ -r "$own_licence" ] || die "$own_licence: Pivra's licence is missing"
compiled_in=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  compiled_in+=("$1")
  shift
done
[ $# -gt 1 ] || die "no program given after --"
shift
programs=("$@")

# soname -> path where the dynamic loader finds it, for the direct NEEDED
# entries only: what the programs' own libraries pull in is theirs to credit.
declare -A library_path=()
for program in "${programs[@]}"; do
  [ -f "$program" ] || die "$program: not found"
  mapfile -t needed < <(readelf -d "$program" | sed -n 's/^.*(NEEDED).*\[\(.*\)\]$/\1/p')
  resolved="$(ldd "$program")"
  for soname in "${needed[@]}"; do
    path="$(awk -v lib="$soname" '$1 == lib && $2 == "=>" { print $3; exit }' <<<"$resolved")"
    case "$path" in
      /*) library_path["$soname"]="$path" ;;
      *) die "$program: $soname is not found by the dynamic loader" ;;
    esac
  done
done

# With merged /usr the loader may name /lib/... where dpkg registered
# /usr/lib/... (or the reverse): ask for both spellings in one dpkg call.
other_spelling() {
  case "$1" in
    /usr/*) echo "${1#/usr}" ;;
    *) echo "/usr$1" ;;
  esac
}
queries=()
for soname in "${!library_path[@]}"; do
  path="${library_path[$soname]}"
  queries+=("$path" "$(other_spelling "$path")")
done
owners="$(LC_ALL=C dpkg-query -S "${queries[@]}" 2>/dev/null || true)"

declare -A runtime=()
for soname in "${!library_path[@]}"; do
  path="${library_path[$soname]}"
  package="$(awk -v a="$path" -v b="$(other_spelling "$path")" '
      /^diversion / { next }
      { file = $0; sub(/^[^ ]+: /, "", file); pkg = $1; sub(/:$/, "", pkg); sub(/:.*/, "", pkg) }
      file == a || file == b { print pkg; exit }' <<<"$owners")"
  [ -n "$package" ] || die "$soname ($path) belongs to no Debian package; add its licence notice by hand"
  runtime["$package"]=1
done

copy_notice() {
  local copyright="/usr/share/doc/$1/copyright"
  [ -r "$copyright" ] || die "$1: $copyright is missing (is the package installed?)"
  install -m 644 "$copyright" "$dest/$1.txt"
}

mkdir -p "$dest"
install -m 644 "$own_licence" "$dest/pivra.txt"
mapfile -t runtime_sorted < <(printf '%s\n' "${!runtime[@]}" | LC_ALL=C sort)
for package in "${runtime_sorted[@]}" "${compiled_in[@]}"; do copy_notice "$package"; done

{
  echo "Avisos de licencia de Pivra y de las bibliotecas que usa"
  echo
  echo "pivra.txt es la licencia del propio Pivra: Pivra es software libre"
  echo "bajo la Licencia Pública General de GNU (GNU GPL), versión 3 o (a su"
  echo "elección) cualquier versión posterior."
  echo
  echo "Cada uno de los demás archivos PAQUETE.txt de esta carpeta es el aviso"
  echo "de copyright y licencia que Debian publica para ese paquete."
  echo
  echo "Bibliotecas de Debian que Pivra necesita al ejecutarse:"
  printf '  %s\n' "${runtime_sorted[@]}"
  if [ "${#compiled_in[@]}" -gt 0 ]; then
    echo
    echo "Bibliotecas incluidas en el programa al compilarlo:"
    printf '  %s\n' "${compiled_in[@]}"
  fi
} >"$dest/LEEME.txt"
chmod 644 "$dest/LEEME.txt"
