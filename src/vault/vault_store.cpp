#include "vault/vault_store.h"

#include <nettle/sha2.h>

#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "common/file_io.h"
#include "common/secret_file.h"
#include "vault/resealed_copy.h"
#include "vault/vault_files.h"
#include "vault/vault_stream.h"
#include "vault/vault_stream_pages.h"

namespace pivra {
namespace {

using vault_files::kVaultMode;
using vault_files::ReadIfThere;
using vault_files::ReadOutcome;
using vault_files::SeenVersion;
using vault_files::StoredVersion;
using vault_files::TimeStamp;
using vault_files::VersionNow;

// The copy of a vault kept before a list left by a failed load is stored over it.
constexpr const char* kKeptCopySuffix = ".anterior";
constexpr int kKeptCopyTries = 100;
// A list stored beside a vault that changed on disk since it was loaded:
// "vst.datc.conflicto-AAAAMMDD-HHMMSS".
constexpr const char* kConflictCopyInfix = ".conflicto-";
constexpr int kConflictCopyTries = 100;
// What the general error report says of a failure that carries no message.
constexpr const char* kUnknownError = "Unknown error";
constexpr const char* kMixedForms =
    "Este usuario tiene su lista con el cifrado moderno (vst.datx), pero su data.ini es del "
    "cifrado clásico: la carpeta se está sincronizando, o data.ini volvió de una copia "
    "anterior. No se leyó ni se guardó nada; vuelva a intentarlo en un momento.";

void HashBytes(sha256_ctx& ctx, const void* p, std::size_t n) {
  sha256_update(&ctx, n, static_cast<const uint8_t*>(p));
}

// A digest of the entries alone: filtering and selecting are not changes.
std::array<uint8_t, 32> EntriesDigest(const EntryList& list) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  const uint64_t rows = list.size();
  HashBytes(ctx, &rows, sizeof rows);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TData& d = list.entry(i);
    for (int k = 0; k < kTextFieldCount; ++k) {
      const std::string& field = TextField(d, k);
      const uint64_t length = field.size();
      HashBytes(ctx, &length, sizeof length);
      HashBytes(ctx, field.data(), field.size());
    }
    HashBytes(ctx, &d.imagen, sizeof d.imagen);
  }
  std::array<uint8_t, 32> digest;
  sha256_digest(&ctx, digest.size(), digest.data());
  Wipe(&ctx, sizeof ctx);  // its block buffer held entry bytes
  return digest;
}

// A name for a conflict copy beside the vault that nothing has yet: the
// time's own, else the same with "-2", "-3", ...; empty when all are taken.
std::string FreeConflictCopyPath(const std::string& vault_file, std::time_t when) {
  const std::string base = vault_file + kConflictCopyInfix + TimeStamp(when);
  for (int n = 1; n <= kConflictCopyTries; ++n) {
    std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
    if (fileio::Examine(candidate) == fileio::PathState::kAbsent) return candidate;
  }
  return {};
}

// The first name beside the vault not yet taken by an earlier kept copy.
std::string FreeKeptCopyPath(const std::string& vault_file) {
  // A name is free only when nothing is there, not even a link.
  auto free = [](const std::string& name) {
    return fileio::Examine(name) == fileio::PathState::kAbsent;
  };
  std::string base = vault_file + kKeptCopySuffix;
  if (free(base)) return base;
  for (int n = 2; n <= kKeptCopyTries; ++n) {
    std::string candidate = base + "." + std::to_string(n);
    if (free(candidate)) return candidate;
  }
  return {};
}

}  // namespace

void ReadVaultFile(const std::string& path, const Credentials& credentials, EntryList& list) {
  SecretPages bytes = fileio::ReadSecretFile(path);
  // Decrypted where it lies; the reader wipes and hands back the plaintext's
  // pages as it goes, which keeps the peak memory down.
  ReadVaultBytes(bytes, credentials, list);
}

void ReadVaultFile(const std::string& path, std::string_view password, EntryList& list) {
  ReadVaultFile(path, Credentials::Classic(password), list);
}

VaultStore::VaultStore(const Paths& paths, const std::string& login_user, Credentials credentials)
    : paths_(paths),
      login_user_(login_user),
      codec_(std::move(credentials)),
      vault_file_(codec_.VaultFile(paths, login_user)),
      vault_plain_file_(paths.vault_plain_file(login_user)),
      backup_vault_file_(codec_.BackupVaultFile(paths, login_user)),
      backup_plain_file_(paths.backup_plain_file(login_user)),
      records_(
          std::make_shared<VersionRecords>(paths.backup_folder(login_user), codec_.credentials())),
      base_records_(records_) {}

void VaultStore::ResetWindowFlags() {
  first_activation_ = true;
  opened_from_backup_ = false;
  emails_file_.clear();
  failed_load_ = false;
  kept_copy_path_.clear();
  vault_seen_ = DiskVersion::Absent();
  backup_seen_.reset();
  base_.reset();
  base_entries_in_record_ = false;
  base_records_ = records_;
  lineage_.clear();
  merged_.clear();
  merged_copies_.clear();
  report_ = {};
}

OpenResult VaultStore::OpenVault(EntryList& list, VaultPrompts& prompts) {
  if (!first_activation_) return OpenResult::kAlreadyLoaded;
  bool read_every_file = false;
  // Read aside and handed over whole, flags settled, so that whoever follows
  // the list hears of it once. Whatever ends the load early (the reader's
  // error, memory running out, anything else thrown) leaves a list that must
  // never replace the files.
  EntryList loaded;
  try {
    emails_file_ = paths_.emails_file();
    read_every_file = LoadVaultFiles(loaded);
  } catch (const std::exception& e) {
    list = std::move(loaded);
    FailLoad(list, e.what(), prompts);
    return OpenResult::kFailed;
  } catch (...) {
    list = std::move(loaded);
    FailLoad(list, kUnknownError, prompts);
    return OpenResult::kFailed;
  }
  loaded.ShowAllRows();
  loaded.SelectNone();
  list = std::move(loaded);
  // A vault file that exists but could not be read is passed over silently;
  // it must still never be replaced by the list loaded without it.
  if (read_every_file) {
    failed_load_ = false;
  } else {
    RememberFailedLoad(list);
  }
  first_activation_ = false;
  return OpenResult::kLoaded;
}

// Fills the list from the vault file, else from an old plain file, else
// leaves it empty. False when a file was there but could not be read.
bool VaultStore::LoadVaultFiles(EntryList& list) {
  // A classic data.ini beside a modern vault and no classic one: a sync tool
  // has brought one of them and not yet the other, or an old data.ini came
  // back from a copy. The list is in the modern file, which these
  // credentials cannot open: an empty list here would be stored over it.
  // (With the classic vault still there, an upgrade was cut short before
  // its switch: the classic files are the user's.)
  if (!codec_.modern() &&
      fileio::Examine(paths_.modern_vault_file(login_user_)) != fileio::PathState::kAbsent &&
      fileio::Examine(vault_file_) == fileio::PathState::kAbsent &&
      fileio::Examine(vault_plain_file_) == fileio::PathState::kAbsent) {
    throw std::runtime_error(kMixedForms);
  }
  bool read_every_file = true;
  {
    SecretPages bytes;
    fileio::FileIdentity identity;
    const ReadOutcome vault = ReadIfThere(vault_file_, bytes, &identity);
    vault_seen_ = SeenVersion(vault, identity, bytes);  // before decrypting in place
    if (vault == ReadOutcome::kRead) {
      PreferResealedCopy(vault_file_, codec_.credentials(), bytes);
      codec_.ReadInto(bytes, list);
      // What a later merge compares with: the digests, not the entries.
      const VersionId id = *vault_seen_.id();
      RememberBase(id, list);
      lineage_ = {id};
      return true;
    }
    if (vault == ReadOutcome::kUnreadable) read_every_file = false;
  }
  if (codec_.modern()) {
    // No vst.datx but files of the classic form: they cannot be read with the
    // key, and must not be replaced by an empty list.
    list.Clear();
    return read_every_file && !OldFormFilesPresent();
  }
  SecretPages plain;
  const ReadOutcome old_plain = ReadIfThere(vault_plain_file_, plain);
  if (old_plain == ReadOutcome::kRead) {
    ReadVaultStreamConsuming(plain, list);
    return read_every_file;
  }
  if (old_plain == ReadOutcome::kUnreadable) read_every_file = false;
  list.Clear();
  return read_every_file;
}

void VaultStore::RememberFailedLoad(const EntryList& list) {
  failed_load_ = true;
  failed_load_entries_ = EntriesDigest(list);
}

// The guard is set before the report, which may not return.
void VaultStore::FailLoad(const EntryList& list, const char* message, VaultPrompts& prompts) {
  RememberFailedLoad(list);
  prompts.ReportError(message);
}

BackupResult VaultStore::OpenBackupVault(EntryList& list, VaultPrompts& prompts) {
  if (!prompts.Ask(VaultQuestion::kOpenBackup, {})) return BackupResult::kDeclined;
  SecretPages bytes;
  fileio::FileIdentity identity;
  try {
    switch (ReadIfThere(backup_vault_file_, bytes, &identity)) {
      case ReadOutcome::kAbsent:
        return BackupResult::kNoBackup;
      case ReadOutcome::kUnreadable:
        return BackupResult::kUnreadable;
      case ReadOutcome::kRead:
        break;
    }
  } catch (const std::exception& e) {
    // Memory ran out before the list was touched: it stays as it was.
    prompts.ReportError(e.what());
    return BackupResult::kUnreadable;
  }
  const DiskVersion seen = DiskVersion::Read(identity, bytes.bytes());
  PreferResealedCopy(backup_vault_file_, codec_.credentials(), bytes);
  EntryList loaded;  // handed over whole, as at login
  try {
    codec_.ReadInto(bytes, loaded);
  } catch (const std::exception& e) {
    list = std::move(loaded);
    FailLoad(list, e.what(), prompts);
    return BackupResult::kFailed;
  } catch (...) {
    list = std::move(loaded);
    FailLoad(list, kUnknownError, prompts);
    return BackupResult::kFailed;
  }
  loaded.ShowAllRows();
  list = std::move(loaded);
  fileio::DeleteFile(backup_plain_file_);
  backup_seen_ = seen;
  opened_from_backup_ = true;
  failed_load_ = false;
  // The list shown is the backup's now: the vault is not read again over it
  // when the window is next activated, even after a failed first load.
  first_activation_ = false;
  return BackupResult::kLoaded;
}

SaveResult VaultStore::SaveVault(EntryList& list, VaultPrompts& prompts) {
  if (read_only_) return SaveResult::kDone;
  if (failed_load_) return SaveAfterFailedLoad(list, prompts);
  if (list.empty()) return StoreVault(list, StoreMode::kVaultOnly, prompts);
  if (!opened_from_backup_) return StoreVault(list, StoreMode::kVaultAndBackup, prompts);
  if (prompts.Ask(VaultQuestion::kUseBackup, {})) {
    return StoreVault(list, StoreMode::kVaultAndBackup, prompts);
  }
  return SaveResult::kDone;
}

namespace {

// Nobody is there: the one question answered Yes is the one whose Yes keeps
// everything (a conflict copy); what would be told is kept for later.
class UnattendedPrompts final : public VaultPrompts {
 public:
  explicit UnattendedPrompts(UnattendedStore& out) : out_(out) {}
  bool Ask(VaultQuestion question, const std::string& /*path*/) override {
    if (question != VaultQuestion::kStoreConflictCopy) return false;
    out_.kept_apart = true;
    return true;
  }
  void Tell(VaultNotice notice, const std::string& path) override {
    out_.notices.emplace_back(notice, path);
  }
  void ReportError(const std::string& message) override { out_.errors.push_back(message); }
  void ReportUnableToCreate(const std::string& path) override {
    out_.kept_apart = false;
    out_.unable_to_create.push_back(path);
  }
  void TellMerged(const MergeReport& report) override { out_.merged = report; }

 private:
  UnattendedStore& out_;
};

}  // namespace

UnattendedStore VaultStore::SaveVaultUnattended(EntryList& list) {
  UnattendedStore out;
  if (read_only_) return out;
  UnattendedPrompts prompts(out);
  // A failed load's list the user never changed holds nothing to keep.
  if (failed_load_ && EntriesDigest(list) == failed_load_entries_) return out;
  if (!failed_load_ && !opened_from_backup_) {
    const StoreMode mode = list.empty() ? StoreMode::kVaultOnly : StoreMode::kVaultAndBackup;
    out.result = StoreVault(list, mode, prompts);
    if (out.result == SaveResult::kDone) return out;
  }
  out.result = KeepListApart(list, prompts);
  return out;
}

SaveResult VaultStore::KeepListApart(const EntryList& list, VaultPrompts& prompts) {
  SecretBytes encrypted;
  try {
    encrypted = codec_.Encode(list);
  } catch (const std::length_error& e) {
    prompts.ReportError(e.what());
    return SaveResult::kFailed;
  }
  const std::optional<SaveResult> kept = StoreConflictCopy(encrypted, prompts);
  return kept.value_or(SaveResult::kFailed);
}

SaveResult VaultStore::StoreVault(EntryList& list, StoreMode mode, VaultPrompts& prompts) {
  if (const std::optional<SaveResult> ended = SettleForm(list, prompts)) return *ended;
  // Looked at just before the replacement: another computer may have stored
  // this vault (a sync tool brought it) while the window was open.
  if (vault_seen_.ChangedAt(vault_file_)) {
    if (const std::optional<SaveResult> ended = MergeVaultOnDisk(list, prompts)) return *ended;
  }
  if (!classic_password_.empty()) MergeClassicLeftover(list);
  // The stream is encrypted where it lies: one buffer, and no plaintext copy.
  SecretBytes encrypted;
  try {
    encrypted = codec_.Encode(list);
  } catch (const std::length_error& e) {
    // An entry too large for the format's 32-bit sizes: nothing is written.
    prompts.ReportError(e.what());
    return SaveResult::kFailed;
  }
  if (report_.changed()) KeepCopyBeforeMerge();
  try {
    fileio::WriteFileAtomic(vault_file_, encrypted.data(), encrypted.size(), kVaultMode,
                            fileio::Permissions::kExactly);
  } catch (const fileio::FileError&) {
    prompts.ReportUnableToCreate(vault_file_);
    return SaveResult::kFailed;
  }
  // From here on the list is safely stored: nothing turns that into a failure.
  SettleAfterStore(list, encrypted, mode, prompts);
  return SaveResult::kDone;
}

std::string BackupNotRefreshedText(const std::string& reason) {
  return "la lista se guardó, pero la copia de respaldo no se actualizó: " + reason;
}

bool VaultStore::RefreshBackup(const SecretBytes& stored, VaultPrompts& prompts) noexcept {
  auto tell = [&prompts](const char* reason) noexcept {
    try {
      prompts.Tell(VaultNotice::kBackupNotRefreshed, reason);
    } catch (...) {
      // Nobody could be told; the list itself is stored all the same.
    }
  };
  try {
    fileio::CopyFileAtomic(vault_file_, backup_vault_file_, kVaultMode,
                           fileio::Permissions::kExactly);
    if (backup_seen_) backup_seen_ = StoredVersion(backup_vault_file_, stored);
    return true;
  } catch (const std::exception& e) {
    tell(e.what());
  } catch (...) {
    tell(kUnknownError);
  }
  return false;
}

UpgradeResult VaultStore::UpgradeToModern() {
  if (codec_.modern()) return UpgradeResult{UpgradeStatus::kAlreadyModern, ""};
  return UpgradeToModern(NewModernKeys(master_password().view()));
}

UpgradeResult VaultStore::UpgradeToModern(DerivedKeys keys) {
  if (codec_.modern()) return UpgradeResult{UpgradeStatus::kAlreadyModern, ""};
  // Looked at before the old files go: what another program stored since the
  // load must still be asked about when the list is stored over it.
  const bool vault_changed = vault_seen_.ChangedAt(vault_file_);
  const bool backup_changed = backup_seen_ && backup_seen_->ChangedAt(backup_vault_file_);
  UpgradeResult result = UpgradeUser(paths_, login_user_, master_password(), keys);
  if (!result.upgraded()) return result;
  codec_ = VaultCodec(Credentials::Modern(std::move(keys.vault)));
  vault_file_ = codec_.VaultFile(paths_, login_user_);
  backup_vault_file_ = codec_.BackupVaultFile(paths_, login_user_);
  kept_copy_path_.clear();  // a name beside the old vault
  // An unreadable version never matches a file there, nor its absence.
  vault_seen_ = vault_changed ? DiskVersion::Unreadable() : VersionNow(vault_file_);
  if (backup_seen_) {
    backup_seen_ = backup_changed ? DiskVersion::Unreadable() : VersionNow(backup_vault_file_);
  }
  records_ =
      std::make_shared<VersionRecords>(paths_.backup_folder(login_user_), codec_.credentials());
  // The upgraded vault holds the list as loaded: its record gives the base
  // under the new keys.
  if (const std::optional<VersionId> id = vault_seen_.id(); id && records_->Has(*id)) {
    lineage_.push_back(*id);
    base_ = KnownVersion{*id, {}};
    base_entries_in_record_ = true;
    base_records_ = records_;
  }
  return result;
}

// Asks whether to keep both. Yes: the list goes to a new file beside the
// vault, and the vault, its backup copy and an old plain file stay as they
// are. No (nullopt): the caller replaces the vault as usual.
std::optional<SaveResult> VaultStore::StoreConflictCopy(const SecretBytes& encrypted,
                                                        VaultPrompts& prompts) {
  std::string path = FreeConflictCopyPath(vault_file_, std::time(nullptr));
  if (!prompts.Ask(VaultQuestion::kStoreConflictCopy, path)) return std::nullopt;
  for (int attempt = 1;; ++attempt) {
    try {
      if (path.empty()) throw fileio::FileError(EEXIST, vault_file_);
      fileio::CreateFileAtomic(path, encrypted.data(), encrypted.size(), kVaultMode, vault_file_);
      return SaveResult::kDone;
    } catch (const fileio::FileError& e) {
      // Taken meanwhile (a second within the same second): the next free name.
      if (e.code() == EEXIST && !path.empty() && attempt < kConflictCopyTries) {
        path = FreeConflictCopyPath(vault_file_, std::time(nullptr));
        continue;
      }
      prompts.ReportUnableToCreate(path.empty() ? vault_file_ : path);
      return SaveResult::kFailed;
    }
  }
}

// The list is what a failed load left: unless the user changed it, the files
// on disk stay as they are. A changed list is stored only when the user says
// so, after a copy of the old vault is kept; the backup copy and an old plain
// file are left alone, since they may hold the only readable rows.
SaveResult VaultStore::SaveAfterFailedLoad(EntryList& list, VaultPrompts& prompts) {
  if (EntriesDigest(list) == failed_load_entries_) {
    prompts.Tell(VaultNotice::kVaultLeftAsIs, {});
    return SaveResult::kDone;
  }
  const bool vault_on_disk = fileio::Examine(vault_file_) != fileio::PathState::kAbsent;
  if (vault_on_disk && kept_copy_path_.empty()) {
    kept_copy_path_ = FreeKeptCopyPath(vault_file_);
  }
  if (!prompts.Ask(VaultQuestion::kSaveAfterFailedLoad, vault_on_disk ? kept_copy_path_ : "")) {
    return SaveResult::kDone;
  }
  if (vault_on_disk && !KeepCopyOfVault(prompts)) return SaveResult::kFailed;
  return StoreVault(list, StoreMode::kVaultKeepingOldFiles, prompts);
}

bool VaultStore::KeepCopyOfVault(VaultPrompts& prompts) {
  if (kept_copy_path_.empty()) {  // every name for a copy is taken
    prompts.Tell(VaultNotice::kKeepCopyFailed, vault_file_ + kKeptCopySuffix);
    return false;
  }
  try {
    fileio::CopyFileAtomic(vault_file_, kept_copy_path_, kVaultMode, fileio::Permissions::kExactly);
    return true;
  } catch (const fileio::FileError&) {
    prompts.Tell(VaultNotice::kKeepCopyFailed, kept_copy_path_);
    return false;
  }
}

}  // namespace pivra
