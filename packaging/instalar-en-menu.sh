#!/usr/bin/env bash
# Adds Pivra to the menu of the user who runs it, with its icon, pointing at
# the pivra of the folder this script lives in:
#   ./instalar-en-menu.sh            adds (or updates) the entry and the icon
#   ./instalar-en-menu.sh --quitar   removes them
# Only files under the user's own data folder (~/.local/share) are touched.

# Started as "sh instalar-en-menu.sh": hand over to bash before its syntax.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail

usage() {
  echo "Uso: $0 [--quitar]"
  echo "  sin opciones  añade Pivra al menú del usuario, con su icono"
  echo "  --quitar      quita Pivra del menú del usuario"
}

fail() {
  echo "instalar-en-menu: $*" >&2
  exit 1
}

folder="$(CDPATH='' cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)"
[ -n "${HOME:-}" ] && [ -d "$HOME" ] || fail "no se encuentra la carpeta personal (HOME)."

# The desktop reads the user's entries from $XDG_DATA_HOME, ~/.local/share by
# default; a setting that points outside the home folder is not followed.
data_home="$HOME/.local/share"
case "${XDG_DATA_HOME:-}" in
  */../* | */..) ;;
  "$HOME"/*) data_home="$XDG_DATA_HOME" ;;
esac
applications="$data_home/applications"
hicolor="$data_home/icons/hicolor"
entry="$applications/pivra.desktop"
icon_sizes=(16x16 24x24 32x32 48x48 64x64 128x128 256x256)

# An Exec= argument in double quotes, escaped as the desktop entry format asks:
# \ " ` $ take a backslash inside the quotes, and that backslash and any
# other is doubled again for the key's own escapes.
exec_quoted() {
  local text="$1" bs='\' q='"' bt='`' dollar='$'
  text="${text//"$bs"/"$bs$bs$bs$bs"}"
  text="${text//"$q"/"$bs$bs$q"}"
  text="${text//"$bt"/"$bs$bs$bt"}"
  text="${text//"$dollar"/"$bs$bs$dollar"}"
  printf '"%s"' "$text"
}

# Files are written under a temporary name beside their place and renamed,
# so a reader never sees half of one; an interrupted run leaves none behind.
temporary=""
trap 'if [ -n "$temporary" ]; then rm -f -- "$temporary"; fi' EXIT

# put_file TARGET < content
put_file() {
  temporary="$(mktemp "$1.XXXXXX")"
  cat >"$temporary"
  chmod 644 "$temporary"
  mv -f -- "$temporary" "$1"
  temporary=""
}

# Menus watch their folders; icon themes notice new files when the theme
# folder's time changes.
refresh_icons() {
  touch -c -- "$hicolor"
}

# The folder's pivra.desktop with its Exec= line starting `program`.
entry_for() {
  local exec_line line
  exec_line="Exec=$(exec_quoted "$1")"
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
      Exec=*) printf '%s\n' "$exec_line" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <"$folder/pivra.desktop"
}

add_to_menu() {
  local program="$folder/pivra"
  [ -x "$program" ] || fail "no se encuentra el programa \"$program\"."
  [ -f "$folder/pivra.desktop" ] || fail "falta \"$folder/pivra.desktop\"."
  # A line break cannot be written in an entry; a "%" can (as "%%"), but
  # GLib-based menus then look for a program with "%%" in its name and hide
  # the entry.
  case "$folder" in
    *$'\n'* | *$'\r'* | *%*)
      fail "la ruta de la carpeta (\"$folder\") tiene un salto de línea o un \"%\", que el menú no admite; mueva la carpeta a otro sitio y vuelva a ejecutar este script."
      ;;
  esac

  mkdir -p -- "$applications"
  local size source
  for size in "${icon_sizes[@]}"; do
    source="$folder/icons/hicolor/$size/apps/pivra.png"
    [ -f "$source" ] || fail "falta el icono \"$source\"."
    mkdir -p -- "$hicolor/$size/apps"
    put_file "$hicolor/$size/apps/pivra.png" <"$source"
  done
  source="$folder/icons/hicolor/scalable/apps/pivra.svg"
  [ -f "$source" ] || fail "falta el icono \"$source\"."
  mkdir -p -- "$hicolor/scalable/apps"
  put_file "$hicolor/scalable/apps/pivra.svg" <"$source"

  put_file "$entry" < <(entry_for "$program")

  refresh_icons
  echo "Pivra está en el menú (Accesorios). Si mueve esta carpeta, vuelva a ejecutar este script."
}

remove_from_menu() {
  local size
  rm -f -- "$entry"
  for size in "${icon_sizes[@]}"; do rm -f -- "$hicolor/$size/apps/pivra.png"; done
  rm -f -- "$hicolor/scalable/apps/pivra.svg"
  refresh_icons
  echo "Pivra ya no está en el menú. Sus datos siguen en \"$folder/Pivra_config\"."
}

if [ $# -gt 1 ]; then
  usage >&2
  exit 2
fi
case "${1:-}" in
  "") add_to_menu ;;
  --quitar) remove_from_menu ;;
  -h | --help | --ayuda) usage ;;
  *)
    usage >&2
    exit 2
    ;;
esac
