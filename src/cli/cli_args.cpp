/*
 * Turns the command line of pivra-cli into a CliArgs value, throwing std::invalid_argument on
 * anything it does not know. ParseArgs first scans every argument for --help, -h and --version and
 * returns at once if any is present. Otherwise a Cursor walks the arguments in order: an optional
 * leading --config and its folder, then the command, then its operands, then the command's options
 * through one of the option parsers. Each parser consumes options until the arguments run out, and
 * any value an option needs is taken with Cursor::next, which throws when none is left.
 */
#include "cli/cli_args.h"

#include <stdexcept>

namespace pivra::cli {

// The short form, printed after a bad command line; kHelp repeats these commands with their exit
// statuses and the global options.
const char* const kUsage =
    "Uso: pivra-cli [--config CARPETA] ORDEN ...\n"
    "  users                      lista los usuarios\n"
    "  check USUARIO              comprueba la contraseña maestra\n"
    "  export USUARIO [--format jsonl|csv|keepass-xml] [--backup | --file NOMBRE]\n"
    "                 [-o ARCHIVO]\n"
    "                             exporta la bóveda (¡contraseñas en claro!), su copia\n"
    "                             de respaldo (--backup) u otro archivo de bóveda, como\n"
    "                             una copia de conflicto (--file; un NOMBRE sin \"/\"\n"
    "                             está en la carpeta del usuario)\n"
    "  import USUARIO ARCHIVO [--format FORMATO] [--duplicados]\n"
    "                             añade las entradas de un archivo (FORMATO: jsonl,\n"
    "                             keepass-xml, keepassxc-csv, firefox-csv, chrome-csv,\n"
    "                             bitwarden-csv o bitwarden-json)\n"
    "  audit USUARIO [--format text|jsonl] [--backup]\n"
    "                             informe de contraseñas vacías, débiles,\n"
    "                             repetidas o antiguas (sin mostrarlas)\n"
    "  merge USUARIO ARCHIVO      añade a la bóveda las entradas de otro archivo de\n"
    "                             bóveda del usuario que le falten\n"
    "  upgrade USUARIO            pasa el usuario al cifrado moderno (Argon2id)\n"
    "  passwd USUARIO             cambia la contraseña maestra\n"
    "La contraseña maestra se lee del terminal, o de la primera línea de la\n"
    "entrada estándar cuando no es un terminal.\n";

const char* const kHelp =
    "Uso: pivra-cli [--config CARPETA] ORDEN ...\n"
    "Revisa, exporta e importa la bóveda de un usuario de Pivra.\n"
    "\n"
    "Órdenes:\n"
    "  users                      lista los usuarios\n"
    "  check USUARIO              comprueba la contraseña maestra (sale con 0 si es\n"
    "                             correcta, 1 si no lo es, 2 ante cualquier otro fallo)\n"
    "  export USUARIO [--format jsonl|csv|keepass-xml] [--backup] [-o ARCHIVO]\n"
    "                             exporta la bóveda (¡contraseñas en claro!);\n"
    "                             --backup exporta la copia de respaldo, -o crea un\n"
    "                             archivo nuevo legible solo por usted\n"
    "  import USUARIO ARCHIVO [--format FORMATO] [--duplicados]\n"
    "                             añade las entradas de un archivo: jsonl (como\n"
    "                             los escribe export), keepass-xml, keepassxc-csv,\n"
    "                             firefox-csv, chrome-csv (también Chromium y Edge),\n"
    "                             bitwarden-csv o bitwarden-json (sin cifrar); sin\n"
    "                             --format, el que muestre el archivo. Las entradas\n"
    "                             que ya están en la bóveda no se añaden otra vez,\n"
    "                             salvo con --duplicados\n"
    "  audit USUARIO [--format text|jsonl] [--backup]\n"
    "                             informe de contraseñas vacías, débiles, repetidas\n"
    "                             o antiguas, sin mostrar ninguna (sale con 0 haya o\n"
    "                             no problemas, 1 si la contraseña maestra no es\n"
    "                             correcta, 2 ante cualquier otro fallo)\n"
    "  merge USUARIO ARCHIVO      añade a la bóveda las entradas de otro archivo de\n"
    "                             bóveda del mismo usuario (una copia en conflicto\n"
    "                             que dejó un programa de sincronización) que la\n"
    "                             bóveda no tenga; no quita nada\n"
    "  upgrade USUARIO            pasa el usuario al cifrado moderno (Argon2id y\n"
    "                             XChaCha20-Poly1305); las versiones anteriores de\n"
    "                             Pivra ya no lo abren\n"
    "  passwd USUARIO             cambia la contraseña maestra: pide la actual y la\n"
    "                             nueva dos veces; un usuario con el cifrado clásico\n"
    "                             pasa con ella al cifrado moderno\n"
    "\n"
    "Opciones:\n"
    "  --config CARPETA           la carpeta Pivra_config (por omisión, la que está\n"
    "                             junto al programa)\n"
    "  -h, --help                 muestra esta ayuda\n"
    "  --version                  muestra la versión\n"
    "\n"
    "La contraseña maestra se lee del terminal, o de la primera línea de la\n"
    "entrada estándar cuando no es un terminal (passwd lee tres líneas: la actual\n"
    "y la nueva dos veces); nunca de un argumento.\n";

namespace {

// Marked noreturn so callers can follow a failed check with code that assumes it passed, as
// FormatOption does with *format.
[[noreturn]] void Bad(const std::string& why) {
  throw std::invalid_argument(why);
}

// Reads the arguments left to right; it keeps a reference, so the vector must outlive the Cursor.
class Cursor {
 public:
  explicit Cursor(const std::vector<std::string>& args) : args_(args) {}
  bool done() const { return pos_ >= args_.size(); }
  // Valid only while done() is false; each caller checks done() first.
  const std::string& peek() const { return args_[pos_]; }
  // `what` names the missing value in the message: next("el usuario") with nothing left throws
  // "falta el usuario".
  std::string next(const char* what) {
    if (done()) Bad(std::string("falta ") + what);
    return args_[pos_++];
  }

 private:
  const std::vector<std::string>& args_;
  std::size_t pos_ = 0;
};

// The value of --format, which `usable` must accept for the command.
interop::Format FormatOption(Cursor& in, bool (*usable)(interop::Format)) {
  // An unknown name and a known format that `usable` rejects give the same message, e.g. a format
  // CanWrite refuses when passed to export.
  const std::string name = in.next("el formato");
  const std::optional<interop::Format> format = interop::FormatNamed(name);
  if (!format || !usable(*format)) Bad("formato desconocido: " + name);
  return *format;
}

void ParseExportOptions(Cursor& in, CliArgs& out) {
  // Options come in any order and may repeat; a repeated option overwrites the earlier value, so
  // "--format csv --format jsonl" exports JSON Lines.
  while (!in.done()) {
    std::string opt = in.next("una opción");
    if (opt == "--format") {
      out.format = FormatOption(in, interop::CanWrite);
    } else if (opt == "--backup") {
      out.backup = true;
    } else if (opt == "--file") {
      out.vault_file = in.next("el archivo de --file");
    } else if (opt == "-o") {
      out.output_file = in.next("el archivo de salida");
    } else {
      Bad("opción desconocida: " + opt);
    }
  }
  // Checked after the loop, so the conflict is caught whichever of the two options comes first.
  if (out.backup && out.vault_file) Bad("--backup y --file no van juntos");
}

void ParseImportOptions(Cursor& in, CliArgs& out) {
  while (!in.done()) {
    std::string opt = in.next("una opción");
    if (opt == "--format") {
      out.format = FormatOption(in, interop::CanRead);
    } else if (opt == "--duplicados") {
      out.duplicates = true;
    } else {
      Bad("opción desconocida: " + opt);
    }
  }
}

void ParseAuditOptions(Cursor& in, CliArgs& out) {
  while (!in.done()) {
    std::string opt = in.next("una opción");
    if (opt == "--format") {
      const std::string format = in.next("el formato");
      // audit takes only text or jsonl, not the interop formats; text leaves audit_jsonl false,
      // the same as omitting --format.
      if (format != "text" && format != "jsonl") Bad("formato desconocido: " + format);
      out.audit_jsonl = format == "jsonl";
    } else if (opt == "--backup") {
      out.backup = true;
    } else {
      Bad("opción desconocida: " + opt);
    }
  }
}

}  // namespace

CliArgs ParseArgs(const std::vector<std::string>& args) {
  CliArgs out;
  for (const std::string& arg : args) {
    // Looked for anywhere, even where an operand is expected: "check --help" prints the help
    // rather than checking a user named "--help".
    if (arg == "--help" || arg == "-h") out.help = true;
    if (arg == "--version") out.version = true;
  }
  // Nothing else is parsed, so help or version succeeds even beside arguments that would otherwise
  // be rejected.
  if (out.help || out.version) return out;
  Cursor in(args);
  // --config is recognised only before the command; after it, it is an unknown option or an extra
  // argument.
  if (!in.done() && in.peek() == "--config") {
    in.next("--config");
    out.config_folder = in.next("la carpeta de --config");
  }
  out.command = in.next("la orden");
  // An option in the command's place, such as "--backup export", is reported as an unknown option
  // rather than an unknown command.
  if (out.command.starts_with("-")) Bad("opción desconocida: " + out.command);
  if (out.command == "users") {
    // no operands
  } else if (out.command == "check" || out.command == "upgrade" || out.command == "passwd") {
    out.user = in.next("el usuario");
  } else if (out.command == "export") {
    out.user = in.next("el usuario");
    ParseExportOptions(in, out);
  } else if (out.command == "merge") {
    out.user = in.next("el usuario");
    out.input_file = in.next("el archivo a combinar");
  } else if (out.command == "import") {
    out.user = in.next("el usuario");
    out.input_file = in.next("el archivo a importar");
    ParseImportOptions(in, out);
  } else if (out.command == "audit") {
    out.user = in.next("el usuario");
    ParseAuditOptions(in, out);
  } else {
    Bad("orden desconocida: " + out.command);
  }
  // Catches extra arguments after commands with fixed operands (users, check, upgrade, passwd,
  // merge); for export, import and audit the option parsers have already consumed everything.
  if (!in.done()) Bad("sobra el argumento: " + in.peek());
  return out;
}

}  // namespace pivra::cli
