// The store's side of "Cambiar clave maestra…": the change itself is
// password_change's; the store then goes on under the new key as if it had
// loaded the vault the change wrote.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vault/password_change.h"
#include "vault/vault_files.h"
#include "vault/vault_store.h"

namespace pivra {

PasswordChangeResult VaultStore::ChangePassword(DerivedKeys new_keys) {
  if (!codec_.modern()) return PasswordChangeResult{PasswordChangeStatus::kNotModern, "", {}};
  // The version this session stored last, if the vault still holds it: what
  // the change re-seals when it has nothing to merge first.
  const std::optional<VersionId> stored =
      vault_seen_.ChangedAt(vault_file_) ? std::nullopt : vault_seen_.id();
  const bool backup_changed = backup_seen_ && backup_seen_->ChangedAt(backup_vault_file_);
  PasswordChangeResult result =
      ChangeMasterPassword(paths_, login_user_, codec_.credentials(), new_keys);
  if (!result.changed()) return result;

  codec_ = VaultCodec(Credentials::Modern(std::move(new_keys.vault)));
  records_ =
      std::make_shared<VersionRecords>(paths_.backup_folder(login_user_), codec_.credentials());
  kept_copy_path_.clear();
  const DiskVersion now = vault_files::VersionNow(vault_file_);
  const std::optional<VersionId> id = now.id();
  if (stored && id == stored) {
    // Not replaced yet (the change is pending): the copy beside it holds the
    // same list, and the next store writes it under the new key.
    vault_seen_ = now;
  } else if (stored && id && records_->ParentsOf(*id) == std::vector<VersionId>{*stored}) {
    // The stored list, sealed anew: its record gives the base under the new
    // keys, as after a load.
    vault_seen_ = now;
    lineage_.push_back(*id);
    base_ = KnownVersion{*id, {}};
    base_entries_in_record_ = true;
    base_records_ = records_;
  } else if (stored) {
    // The change merged conflict copies into the stored list first (or
    // could not record what it sealed): the list is read again from the
    // vault, and a store before that merges.
    vault_seen_ = DiskVersion::Unreadable();
    first_activation_ = true;
  } else {
    // The vault had changed on disk since the last store: merged into the
    // list at the next store, as any such change (an unreadable version
    // never matches the file).
    vault_seen_ = DiskVersion::Unreadable();
  }
  if (backup_seen_) {
    backup_seen_ =
        backup_changed ? DiskVersion::Unreadable() : vault_files::VersionNow(backup_vault_file_);
  }
  return result;
}

}  // namespace pivra
