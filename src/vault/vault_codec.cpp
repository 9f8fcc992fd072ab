/*
 * Gives each form its vault file names and turns a vault file's bytes into an entry list and back.
 * Reading decrypts or unseals the bytes where they lie, then the stream reader consumes those same
 * pages; encoding either seals the list or writes the stream and encrypts it in place.
 */
#include "vault/vault_codec.h"

#include "vault/modern_vault.h"
#include "vault/vault_cipher.h"
#include "vault/vault_stream.h"
#include "vault/vault_stream_pages.h"

namespace pivra {

std::string VaultCodec::VaultFile(const Paths& paths, const std::string& user) const {
  return modern() ? paths.modern_vault_file(user) : paths.vault_file(user);
}

std::string VaultCodec::BackupVaultFile(const Paths& paths, const std::string& user) const {
  return modern() ? paths.modern_backup_vault_file(user) : paths.backup_vault_file(user);
}

void ReadVaultBytes(SecretPages& file, const Credentials& credentials, EntryList& list) {
  if (!credentials.modern()) {
    DecryptVaultInPlace(file.bytes(), credentials.password().view());
    ReadVaultStreamConsuming(file, list);
    return;
  }
  // Emptied first, so if unsealing throws VaultTamperedError the list holds no earlier entries.
  list.Clear();
  const std::span<unsigned char> plain = UnsealVaultInPlace(file.bytes(), credentials.key());
  // The plaintext lies inside the file's own pages, so the reader is given its offset from their
  // start and its size.
  ReadVaultStreamConsuming(file, static_cast<std::size_t>(plain.data() - file.data()), plain.size(),
                           list);
}

void VaultCodec::ReadInto(SecretPages& file, EntryList& list) const {
  ReadVaultBytes(file, credentials_, list);
}

SecretBytes VaultCodec::Encode(const EntryList& list) const {
  if (modern()) return SealVault(list, credentials_.key());
  SecretBytes bytes = WriteVaultStream(list);
  EncryptVaultInPlace(bytes, credentials_.password().view());
  return bytes;
}

}  // namespace pivra
