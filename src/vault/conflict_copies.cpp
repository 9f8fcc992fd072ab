/*
 * Recognises sync-tool and program conflict-copy names by their fixed prefixes, vault extensions
 * and marker text, and lists a folder's matching files. The results are sorted by bare name, then
 * prefixed with the folder.
 */
#include "vault/conflict_copies.h"

#include <algorithm>
#include <string_view>

#include "common/file_io.h"

namespace pivra {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool EndsWithVaultExtension(std::string_view name) {
  return EndsWith(name, ".datc") || EndsWith(name, ".datx");
}

}  // namespace

bool IsConflictCopyName(const std::string& name) {
  if (StartsWith(name, "vst.datc.conflicto-") || StartsWith(name, "vst.datx.conflicto-")) {
    return true;
  }
  // Only the program's own prefix is accepted without a vault extension.
  if (!EndsWithVaultExtension(name)) return false;
  if (StartsWith(name, "vst.sync-conflict-")) return true;
  // The extension check above guarantees five bytes to drop, so for a name such as "vst (x
  // conflicted copy).datc" the part left, "vst (x conflicted copy)", must end in ')'.
  return StartsWith(name, "vst (") && name.find("conflicted copy") != std::string::npos &&
         EndsWith(std::string_view(name).substr(0, name.size() - 5), ")");
}

bool IsClassicConflictCopyName(const std::string& name) {
  // Any name ending in .datc counts, so this assumes the name already passed IsConflictCopyName.
  return StartsWith(name, "vst.datc.conflicto-") || EndsWith(name, ".datc");
}

std::vector<std::string> ConflictCopiesIn(const std::string& folder) {
  std::vector<std::string> names = fileio::NamesIn(folder);
  std::erase_if(names, [](const std::string& name) { return !IsConflictCopyName(name); });
  std::sort(names.begin(), names.end());
  // The names are sorted before the shared folder prefix is added.
  for (std::string& name : names) name.insert(0, folder + "/");
  return names;
}

}  // namespace pivra
