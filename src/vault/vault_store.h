// When the logged-in user's vault is read and written: the main window's first
// activation loads it (OpenVault), closing the window stores it and refreshes
// the backup copy (SaveVault), and a menu command reopens the backup copy
// (OpenBackupVault). Questions and reports go through VaultPrompts, which the
// window layer implements with message boxes and tests script.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "accounts/credentials.h"
#include "accounts/paths.h"
#include "common/secret.h"
#include "vault/disk_version.h"
#include "vault/entry_list.h"
#include "vault/user_upgrade.h"
#include "vault/vault_codec.h"

namespace pivra {

// What the store asks. `path` names the file the question is about: the copy
// of the old vault that will be kept (kSaveAfterFailedLoad; empty when there
// is no vault to copy) or the new file for the list (kStoreConflictCopy).
enum class VaultQuestion {
  kOpenBackup,           // replace the list with the backup copy?
  kUseBackup,            // closing a list opened from the backup: store it?
  kSaveAfterFailedLoad,  // closing a changed list that a failed load left: store it anyway?
  kStoreConflictCopy,    // the vault changed on disk since the load: keep both?
};

// What the store tells without asking. `path`: the copy that could not be
// made (kKeepCopyFailed).
enum class VaultNotice {
  kVaultLeftAsIs,   // closing after a failed load with the list unchanged: nothing stored
  kKeepCopyFailed,  // the copy of the old vault could not be made: nothing stored
  // The vault was stored, but refreshing its backup copy failed (the old
  // copy stays); the text given is the reason. The store still succeeded.
  kBackupNotRefreshed,
};

// What kBackupNotRefreshed says, with its reason.
std::string BackupNotRefreshedText(const std::string& reason);

// The store's questions and reports, in kinds: the window layer words them in
// message boxes (ui/vault_prompts), pivra-cli answers them, tests script them.
class VaultPrompts {
 public:
  virtual ~VaultPrompts() = default;
  // True only for Yes, except kStoreConflictCopy, whose safe answer (and
  // default) is Yes: the list then goes to `path` and the files on disk stay
  // as they are; No replaces the vault as usual.
  [[nodiscard]] virtual bool Ask(VaultQuestion question, const std::string& path) = 0;
  virtual void Tell(VaultNotice notice, const std::string& path) = 0;
  // The application's general error report for an error with its own
  // message (the reader's, memory running out, an entry too large). It may
  // not return; the store's state is already settled when it is called.
  virtual void ReportError(const std::string& message) = 0;
  // The general error report for a file the store could not write.
  virtual void ReportUnableToCreate(const std::string& path) = 0;
};

// Reads any vault file (a conflict copy, say) under `credentials` (or a
// classic user's `password`) into `list`. Throws fileio::FileError or
// VaultStreamError.
void ReadVaultFile(const std::string& path, const Credentials& credentials, EntryList& list);
void ReadVaultFile(const std::string& path, std::string_view password, EntryList& list);

enum class [[nodiscard]] OpenResult{
    kAlreadyLoaded,  // not the first activation any more: nothing done
    kLoaded,         // the list holds the vault, every row shown, none selected
    kFailed,         // the load ended early (the reader's error, no memory, ...) and was
                     // reported; the list holds the rows read before it
};

enum class [[nodiscard]] BackupResult{
    kDeclined,    // the question was not answered Yes
    kNoBackup,    // no backup copy on disk
    kUnreadable,  // the backup copy could not be read; the list is unchanged
    kLoaded,      // the list holds the backup, every row shown, stored selection kept
    kFailed,      // the reader's error was reported; the list holds the rows read before it
};

enum class [[nodiscard]] SaveResult{
    kDone,    // stored, or deliberately not
    kFailed,  // storing failed and was reported: nothing changed, the list may be stored again
};

// The login state's vault part (password or key, and paths) and the main
// window's vault flags, with the three operations over them. A user in the
// classic form keeps the vault in vst.datc under the password; a user in the
// modern form in vst.datx under the key derived at login.
class VaultStore {
 public:
  // The login's store: the password or key moves in and lives here alone.
  VaultStore(const Paths& paths, const std::string& login_user, Credentials credentials);
  // A user in the classic form.
  VaultStore(const Paths& paths, const std::string& login_user, Secret master_password)
      : VaultStore(paths, login_user, Credentials::Classic(std::move(master_password))) {}
  VaultStore(const Paths& paths, const std::string& login_user, std::string_view master_password)
      : VaultStore(paths, login_user, Secret(master_password)) {}

  // A new main window: flags back to their initial values.
  void ResetWindowFlags();

  // Every activation of the main window: loads while first_activation holds.
  // On kLoaded the caller refreshes the count; on kFailed it only redraws.
  OpenResult OpenVault(EntryList& list, VaultPrompts& prompts);
  // Closing the main window: stores the list and refreshes the backup copy
  // as the backup rules say.
  SaveResult SaveVault(const EntryList& list, VaultPrompts& prompts);
  // "Abrir desde Respaldo": asks, then replaces the list with the backup copy.
  BackupResult OpenBackupVault(EntryList& list, VaultPrompts& prompts);

  // "Cifrado moderno...": moves the user's files to the modern form (see
  // user_upgrade.h; the caller holds the user's lock) and from then on reads
  // and stores the list in that form. The files the upgrade wrote count as
  // what was loaded, unless the old ones had changed on disk since the load:
  // that change is still asked about at the next store. Throws
  // KeyDerivationError.
  UpgradeResult UpgradeToModern();
  // The same with keys already made by NewModernKeys(master_password()), for
  // a caller that derives them off its own thread.
  UpgradeResult UpgradeToModern(DerivedKeys keys);

  const std::string& login_user() const { return login_user_; }
  // Empty for a user in the modern form.
  const Secret& master_password() const { return codec_.credentials().password(); }
  bool modern() const { return codec_.modern(); }
  const std::string& vault_file() const { return vault_file_; }
  const std::string& vault_plain_file() const { return vault_plain_file_; }
  const std::string& backup_vault_file() const { return backup_vault_file_; }
  const std::string& backup_plain_file() const { return backup_plain_file_; }
  const std::string& emails_file() const { return emails_file_; }
  bool first_activation() const { return first_activation_; }
  bool opened_from_backup() const { return opened_from_backup_; }
  // A store over a folder that cannot be written (a read-only medium): the
  // list is read as always, and every store writes nothing and asks nothing.
  void MakeReadOnly() { read_only_ = true; }
  bool read_only() const { return read_only_; }
  // True while the list shown is what a failed load left behind.
  bool list_from_failed_load() const { return failed_load_; }

 private:
  using Digest = std::array<uint8_t, 32>;
  enum class StoreMode {
    kVaultOnly,            // write the vault, delete an old plain file
    kVaultAndBackup,       // the same, and copy the vault over the backup copy
    kVaultKeepingOldFiles  // write the vault only: backup and plain file untouched
  };

  bool LoadVaultFiles(EntryList& list);
  bool OldFormFilesPresent() const;
  void RemoveOldFormFiles();
  void RememberFailedLoad(const EntryList& list);
  void FailLoad(const EntryList& list, const char* message, VaultPrompts& prompts);
  SaveResult StoreVault(const EntryList& list, StoreMode mode, VaultPrompts& prompts);
  SaveResult SaveAfterFailedLoad(const EntryList& list, VaultPrompts& prompts);
  bool ChangedOnDisk(StoreMode mode) const;
  std::optional<SaveResult> StoreConflictCopy(const SecretBytes& encrypted, VaultPrompts& prompts);
  bool KeepCopyOfVault(VaultPrompts& prompts);
  // Copies the vault just stored (`stored` its bytes) over the backup copy;
  // a failure is told, and the old copy stays.
  void RefreshBackup(const SecretBytes& stored, VaultPrompts& prompts) noexcept;

  Paths paths_;
  std::string login_user_;
  VaultCodec codec_;
  std::string vault_file_;
  std::string vault_plain_file_;
  std::string backup_vault_file_;
  std::string backup_plain_file_;

  std::string emails_file_;
  bool first_activation_ = true;
  bool opened_from_backup_ = false;
  bool read_only_ = false;

  // Guard against storing over a vault that could not be read: set by a
  // failed load, with a digest of the entries it left so that later changes
  // by the user can be told apart.
  bool failed_load_ = false;
  Digest failed_load_entries_{};
  std::string kept_copy_path_;  // copy of the old vault made before storing over it

  // What the loads saw of the files a store replaces: the vault at the first
  // activation, the backup copy at "Abrir desde Respaldo".
  DiskVersion vault_seen_ = DiskVersion::Absent();
  std::optional<DiskVersion> backup_seen_;
};

}  // namespace pivra
