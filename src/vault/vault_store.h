// When the logged-in user's vault is read and written: the main window's first
// activation loads it (OpenVault), closing the window stores it and refreshes
// the backup copy (SaveVault), and a menu command reopens the backup copy
// (OpenBackupVault). Questions and reports go through VaultPrompts, which the
// window layer implements with message boxes and tests script.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accounts/credentials.h"
#include "accounts/modern_settings.h"
#include "accounts/paths.h"
#include "common/secret.h"
#include "vault/disk_version.h"
#include "vault/entry_list.h"
#include "vault/password_change.h"
#include "vault/user_upgrade.h"
#include "vault/vault_codec.h"
#include "vault/version_records.h"

namespace pivra {

// What the store asks. `path` names the file the question is about: the copy
// of the old vault that will be kept (kSaveAfterFailedLoad; empty when there
// is no vault to copy) or the new file for the list (kStoreConflictCopy).
enum class VaultQuestion {
  kOpenBackup,           // replace the list with the backup copy?
  kUseBackup,            // closing a list opened from the backup: store it?
  kSaveAfterFailedLoad,  // closing a changed list that a failed load left: store it anyway?
  kStoreConflictCopy,    // the vault changed on disk into what these credentials cannot read: keep
                         // both?
  kMergeConflictCopies,  // copies left by a sync tool beside the vault (`path`: how many): merge
                         // them?
};

// What the store tells without asking. `path`: the copy that could not be
// made (kKeepCopyFailed).
enum class VaultNotice {
  kVaultLeftAsIs,   // closing after a failed load with the list unchanged: nothing stored
  kKeepCopyFailed,  // the copy of the old vault could not be made: nothing stored
  // The vault was stored, but refreshing its backup copy failed (the old
  // copy stays); the text given is the reason. The store still succeeded.
  kBackupNotRefreshed,
  // The folder holds files of both forms, or a data.ini that does not match
  // the vault beside it: a sync tool is still bringing them. Nothing stored.
  kFolderSyncing,
  // The password typed for data.ini's key (see AskMasterPassword) is not
  // the one in use. Nothing stored.
  kWrongPassword,
  // The file to merge (`path`) could not be opened with this user's
  // credentials, or read at all. Nothing changed.
  kFileNotMerged,
};

// What merges did to the list since it was last stored: told once the
// merged list is stored.
struct MergeReport {
  std::size_t came_from_theirs = 0;       // entries that came from the other copies
  std::size_t removed_there = 0;          // entries removed because the other copy removed them
  std::vector<std::string> two_versions;  // "servicio (usuario)" of each entry kept twice
  std::vector<std::string> left_alone;    // copies that these credentials could not open
  bool changed() const { return came_from_theirs != 0 || removed_there != 0; }
  bool worth_telling() const { return changed() || !left_alone.empty(); }
};

// The message that tells it.
std::string MergeReportText(const MergeReport& report);

// What kBackupNotRefreshed says, with its reason.
std::string BackupNotRefreshedText(const std::string& reason);

// The store's questions and reports, in kinds: the window layer words them in
// message boxes (ui/vault_prompts), pivra-cli answers them, tests script them.
class VaultPrompts {
 public:
  virtual ~VaultPrompts() = default;
  // True only for Yes, except kStoreConflictCopy, whose safe answer (and
  // default) is Yes: the list then goes to `path` and the files on disk stay
  // as they are; No replaces the vault as usual (or stores nothing when the
  // session's key is no longer data.ini's).
  [[nodiscard]] virtual bool Ask(VaultQuestion question, const std::string& path) = 0;
  virtual void Tell(VaultNotice notice, const std::string& path) = 0;
  // The application's general error report for an error with its own
  // message (the reader's, memory running out, an entry too large). It may
  // not return; the store's state is already settled when it is called.
  virtual void ReportError(const std::string& message) = 0;
  // The general error report for a file the store could not write.
  virtual void ReportUnableToCreate(const std::string& path) = 0;
  // A merged list was stored (see MergeReport); by default nobody is told.
  virtual void TellMerged(const MergeReport& /*report*/) {}
  // The modern keys for `password`, when a store finds that the user moved to
  // the modern form meanwhile. The window runs it off its own thread; nullopt
  // when the window went away meanwhile. Throws KeyDerivationError.
  virtual std::optional<DerivedKeys> DeriveKeysFor(const Secret& password, const KdfParams& params,
                                                   const Salt& salt);
  // The master password now in use, typed again: data.ini's key is not the
  // session's (the password was changed on another computer, or both moved
  // the user to the modern form, each with its own key). nullopt: not given
  // (by default, never); the list is then kept as a conflict copy.
  virtual std::optional<Secret> AskMasterPassword() { return std::nullopt; }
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

// What a store with nobody to answer did: what it would have told, to be
// told when someone is back.
struct UnattendedStore {
  SaveResult result = SaveResult::kDone;
  bool kept_apart = false;  // the list went to a conflict copy beside the vault
  std::vector<std::pair<VaultNotice, std::string>> notices;
  std::vector<std::string> errors;            // ReportError's messages
  std::vector<std::string> unable_to_create;  // ReportUnableToCreate's paths
  std::optional<MergeReport> merged;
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
  // A vault changed on disk since the load (another computer, through a sync
  // tool) is merged into the list first; rows kept in two versions are then
  // selected.
  SaveResult SaveVault(EntryList& list, VaultPrompts& prompts);
  // The automatic lock's store, which asks nothing: where SaveVault would
  // need an answer (a list opened from the backup, a changed list a failed
  // load left, a vault these credentials cannot read, a folder still being
  // synced) the list goes to a conflict copy beside the vault, encrypted as
  // the vault is, for the next login to offer for merging. kFailed only when
  // nothing could be written at all.
  UnattendedStore SaveVaultUnattended(EntryList& list);
  // After a load: the conflict copies a sync tool left beside the vault are
  // merged into the list when the user says so, the list is stored at once,
  // and the copies merged are removed.
  SaveResult MergeConflictCopies(EntryList& list, VaultPrompts& prompts);
  // Merges one vault file of this user (either form) into the list, as the
  // store merges, and stores the list. `report` says what came in.
  SaveResult MergeFile(EntryList& list, const std::string& path, VaultPrompts& prompts,
                       MergeReport& report);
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
  // "Cambiar clave maestra…" of a user in the modern form, once the list is
  // stored (the caller holds the user's lock): changes the password (see
  // password_change.h) and from then on reads and stores under `new_keys`,
  // with the vault the change wrote as what was loaded. When the change
  // merged conflict copies into the vault first, first_activation() holds
  // again: the list is to be loaded anew from the vault.
  PasswordChangeResult ChangePassword(DerivedKeys new_keys);

  const std::string& login_user() const { return login_user_; }
  // Empty for a user in the modern form.
  const Secret& master_password() const { return codec_.credentials().password(); }
  bool modern() const { return codec_.modern(); }
  // The password or key the list is read and stored with (for the files kept
  // beside the vault under keys derived from it).
  const Credentials& credentials() const { return codec_.credentials(); }
  const std::string& vault_file() const { return vault_file_; }
  std::string user_folder() const { return paths_.user_folder(login_user_); }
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
  void RemoveOldFormFiles(const std::vector<VersionId>& known) noexcept;
  void RememberFailedLoad(const EntryList& list);
  void FailLoad(const EntryList& list, const char* message, VaultPrompts& prompts);
  SaveResult StoreVault(EntryList& list, StoreMode mode, VaultPrompts& prompts);
  SaveResult SaveAfterFailedLoad(EntryList& list, VaultPrompts& prompts);
  // Before every store: the form and key data.ini gives the user now decide
  // how the list is written. A value: the store ends with it (nothing
  // stored, told or reported; or the list kept as a conflict copy).
  std::optional<SaveResult> SettleForm(EntryList& list, VaultPrompts& prompts);
  enum class KeySwitch { kSwitched, kWrongPassword, kFailed };
  KeySwitch SwitchToModern(const ModernSettings& settings, const Secret& password,
                           VaultPrompts& prompts);
  bool ReadCopy(const std::string& path, EntryList& out, VersionId& id, VaultPrompts& prompts);
  // The vault on disk when another program changed it since the load or the
  // last store: merged into the list, or (when these credentials cannot read
  // it) the list kept beside it. A value: the store ends with it.
  std::optional<SaveResult> MergeVaultOnDisk(EntryList& list, VaultPrompts& prompts);
  // The classic vault left beside a modern one, when it holds what the
  // modern one lacks and this session can read it.
  void MergeClassicLeftover(EntryList& list);
  // Merges `theirs` into the list, three-way when the records tell of a
  // version both came from; else, for the vault changed on disk that no
  // record describes, against the list as loaded; else two-way.
  void MergeIn(EntryList& list, const EntryList& theirs, const VersionId& theirs_id,
               bool loaded_base_if_unrecorded);
  // What follows a successful write of `stored`: the new base, its record,
  // and the files the merge and the upgrade made needless.
  void SettleAfterStore(const EntryList& list, const SecretBytes& stored, StoreMode mode,
                        VaultPrompts& prompts) noexcept;
  void KeepCopyBeforeMerge() const noexcept;
  // The base's entries, under base_records_'s keys; nullopt when unknown.
  std::optional<std::vector<EntryDigest>> BaseEntries() const;
  // True when the records show that `theirs_id` was made from the base.
  bool CameFromBase(const VersionId& theirs_id) const;
  void RememberBase(const VersionId& id, const EntryList& list);
  void RemoveMergedFiles() noexcept;
  std::vector<VersionId> LiveVersions() const;
  std::optional<SaveResult> StoreConflictCopy(const SecretBytes& encrypted, VaultPrompts& prompts);
  SaveResult KeepListApart(const EntryList& list, VaultPrompts& prompts);
  bool KeepCopyOfVault(VaultPrompts& prompts);
  // Copies the vault just stored (`stored` its bytes) over the backup copy;
  // a failure is told, and the old copy stays.
  // True when it was refreshed.
  bool RefreshBackup(const SecretBytes& stored, VaultPrompts& prompts) noexcept;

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

  // What merges compare with, without keeping any entry: the version the
  // list was loaded from or last stored as, with its entries' digests (under
  // base_records_, whose keys may be older than the session's), the versions
  // the list is known to come from, and the versions merged in since the
  // last store (its record's parents besides the base).
  std::shared_ptr<const VersionRecords> records_;
  std::shared_ptr<const VersionRecords> base_records_;
  std::optional<KnownVersion> base_;
  // The base's entries are not in base_ but in its record (read when a merge
  // needs them): a load computes no digests when the record is there.
  bool base_entries_in_record_ = false;
  std::vector<VersionId> lineage_;
  std::vector<KnownVersion> merged_;
  std::vector<std::string> merged_copies_;  // conflict copies to remove once stored
  MergeReport report_;
  // The password of a classic session that found the user moved to the
  // modern form: it still reads the classic files left beside the vault.
  Secret classic_password_;
};

}  // namespace pivra
