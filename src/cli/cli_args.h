// The command line of pivra-cli:
//   pivra-cli [--config DIR] users
//   pivra-cli [--config DIR] check USER
//   pivra-cli [--config DIR] export USER [--format jsonl|csv|keepass-xml] [--backup] [-o FILE]
//   pivra-cli [--config DIR] import USER FILE [--format jsonl|keepass-xml|keepassxc-csv]
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pivra::cli {

struct CliArgs {
  std::optional<std::string> config_folder;
  std::string command;  // users, check, export, import
  std::string user;
  std::string format = "jsonl";
  bool backup = false;
  std::optional<std::string> output_file;
  std::string input_file;
};

// Throws std::invalid_argument with a Spanish message on a bad command line.
CliArgs ParseArgs(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace pivra::cli
