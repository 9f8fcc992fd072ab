/*
 * Tells a vault file from its re-sealed copy by the header's salt and parameters alone, never
 * decrypting. PreferResealedCopy lets a load use the copy when only the copy matches the login's
 * key. RemoveResealedCopy deletes a copy under the key a store has just used. Classic credentials
 * skip both.
 */
#include "vault/resealed_copy.h"

#include <optional>
#include <utility>

#include "vault/modern_vault.h"
#include "vault/vault_files.h"

namespace pivra {
namespace {

using vault_files::ReadIfThere;
using vault_files::ReadOutcome;

constexpr const char* kResealedSuffix = ".nueva";

}  // namespace

std::string ResealedCopyOf(const std::string& vault_file) {
  return vault_file + kResealedSuffix;
}

bool SealedWith(std::span<const unsigned char> file, const VaultKey& key) {
  const std::optional<ModernVaultHeader> header = ReadModernVaultHeader(file);
  return header && header->salt == key.salt && header->params == key.params;
}

void PreferResealedCopy(const std::string& vault_file, const Credentials& credentials,
                        SecretPages& bytes) {
  if (!credentials.modern() || SealedWith(bytes.bytes(), credentials.key())) return;
  SecretPages copy;
  if (ReadIfThere(ResealedCopyOf(vault_file), copy) != ReadOutcome::kRead) return;
  // A copy under neither key leaves `bytes` as read from the file itself.
  if (SealedWith(copy.bytes(), credentials.key())) bytes = std::move(copy);
}

void RemoveResealedCopy(const std::string& vault_file, const Credentials& credentials) noexcept {
  if (!credentials.modern()) return;
  try {
    const std::string copy = ResealedCopyOf(vault_file);
    SecretPages bytes;
    if (ReadIfThere(copy, bytes) != ReadOutcome::kRead) return;
    if (SealedWith(bytes.bytes(), credentials.key())) fileio::DeleteFile(copy);
  } catch (...) {
    // Left for the next store: a load reads it only in place of a file
    // under another key.
  }
}

}  // namespace pivra
