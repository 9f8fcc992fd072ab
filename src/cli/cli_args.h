// The command line of pivra-cli:
//   pivra-cli [--config DIR] users
//   pivra-cli [--config DIR] check USER
//   pivra-cli [--config DIR] export USER [--format jsonl|csv|keepass-xml]
//                                        [--backup | --file NAME] [-o FILE]
//   pivra-cli [--config DIR] import USER FILE [--format FORMAT] [--duplicados]
//   pivra-cli [--config DIR] audit USER [--format text|jsonl] [--backup]
//   pivra-cli [--config DIR] merge USER FILE
//   pivra-cli [--config DIR] upgrade USER
//   pivra-cli [--config DIR] passwd USER
//   pivra-cli --help | --version
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interop/entry_format.h"

namespace pivra::cli {

struct CliArgs {
  bool help = false;     // --help or -h anywhere: the usage to stdout, nothing else
  bool version = false;  // --version anywhere: the version to stdout, nothing else
  std::optional<std::string> config_folder;
  std::string command;  // users, check, export, import, audit, merge, upgrade, passwd
  std::string user;
  // export and import: the file's format; import tells it from the file
  // when not given, export writes JSON Lines.
  std::optional<interop::Format> format;
  // import: entries already in the vault are added again.
  bool duplicates = false;
  // audit: JSON Lines instead of text.
  bool audit_jsonl = false;
  bool backup = false;
  // export --file: another vault file of the user's (a conflict copy); a
  // name without "/" is taken in the user's folder.
  std::optional<std::string> vault_file;
  std::optional<std::string> output_file;
  std::string input_file;
};

// Throws std::invalid_argument with a Spanish message on a bad command line.
CliArgs ParseArgs(const std::vector<std::string>& args);

// The usage lines, printed to stderr after a bad command line.
extern const char* const kUsage;
// The usage and what each option does, for --help.
extern const char* const kHelp;

}  // namespace pivra::cli
