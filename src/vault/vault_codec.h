// How a user's vault file turns into the vault stream and back: the classic
// form (vst.datc, RC4 keyed from the password) or the modern one (vst.datx,
// XChaCha20-Poly1305 under the derived vault key; see modern_vault.h).
#pragma once

#include <string>

#include "accounts/credentials.h"
#include "accounts/paths.h"
#include "common/secret.h"
#include "vault/entry_list.h"

namespace pivra {

// Reads a whole vault file's bytes into `list` under `credentials`,
// decrypting them where they lie; the pages are wiped as the reader goes.
// Throws VaultStreamError (VaultTamperedError for a modern file that fails
// authentication).
void ReadVaultBytes(SecretPages& file, const Credentials& credentials, EntryList& list);

class VaultCodec {
 public:
  explicit VaultCodec(Credentials credentials) : credentials_(std::move(credentials)) {}

  bool modern() const noexcept { return credentials_.modern(); }
  const Credentials& credentials() const noexcept { return credentials_; }

  // The user's vault file and its backup copy in this form.
  std::string VaultFile(const Paths& paths, const std::string& user) const;
  std::string BackupVaultFile(const Paths& paths, const std::string& user) const;

  // ReadVaultBytes under this form's credentials.
  void ReadInto(SecretPages& file, EntryList& list) const;
  // The whole file's bytes for `list`. Throws std::length_error for an entry
  // too large for the stream.
  SecretBytes Encode(const EntryList& list) const;

 private:
  Credentials credentials_;
};

}  // namespace pivra
