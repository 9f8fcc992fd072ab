// The store's merging side: a vault changed on disk by another computer is
// merged into the list before it is stored, the conflict copies a sync tool
// leaves are merged at login, and the form data.ini gives the user now
// decides the form written.
#include <algorithm>
#include <ctime>
#include <new>
#include <set>
#include <stdexcept>
#include <utility>

#include "accounts/ini_file.h"
#include "accounts/modern_settings.h"
#include "common/file_io.h"
#include "vault/conflict_copies.h"
#include "vault/modern_vault.h"
#include "vault/resealed_copy.h"
#include "vault/vault_files.h"
#include "vault/vault_store.h"
#include "vault/vault_stream.h"

namespace pivra {
namespace {

using vault_files::ReadIfThere;
using vault_files::ReadOutcome;

// Dated copies of the vault as it was before a merge replaced it, in the
// backup folder: "vst.datx.antes-de-combinar-AAAAMMDD-HHMMSS".
constexpr const char* kBeforeMergeInfix = ".antes-de-combinar-";
constexpr std::size_t kBeforeMergeCopiesKept = 3;

std::string NameOf(const std::string& path) {
  return path.substr(fileio::FolderOf(path).size());
}

bool Contains(const std::vector<VersionId>& ids, const VersionId& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::optional<DerivedKeys> VaultPrompts::DeriveKeysFor(const Secret& password,
                                                       const KdfParams& params, const Salt& salt) {
  return DeriveKeys(password.view(), params, salt);
}

std::string MergeReportText(const MergeReport& report) {
  std::string text;
  if (report.changed()) {
    text = "Se combinó la lista con los cambios guardados en otra computadora: " +
           std::to_string(report.came_from_theirs) + " entradas llegaron de la otra copia y " +
           std::to_string(report.removed_there) + " se quitaron allí.";
  }
  if (!report.two_versions.empty()) {
    text +=
        "\n\nEstas entradas se cambiaron en las dos copias y quedaron en dos versiones (ninguna "
        "tiene los dos cambios); están seleccionadas en la lista:";
    for (const std::string& entry : report.two_versions) text += "\n    " + entry;
  }
  if (!report.left_alone.empty()) {
    if (!text.empty()) text += "\n\n";
    text +=
        "Estas copias no se pudieron abrir con la clave de este usuario y se dejaron como "
        "estaban:";
    for (const std::string& path : report.left_alone) text += "\n    " + path;
  }
  return text;
}

std::optional<SaveResult> VaultStore::SettleForm(EntryList& list, VaultPrompts& prompts) {
  IniFile ini;
  try {
    ini = IniFile::Load(paths_.settings_file(login_user_));
  } catch (const fileio::FileError&) {
    // The folder itself is out of reach (gone, refused): the write that
    // follows fails and says so, in the session's form as before.
    return std::nullopt;
  }
  auto present = [](const std::string& path) {
    return fileio::Examine(path) != fileio::PathState::kAbsent;
  };
  const bool modern_vault = present(paths_.modern_vault_file(login_user_));
  const bool classic_vault = present(paths_.vault_file(login_user_)) || present(vault_plain_file_);
  const bool syncing = FormOf(ini) == UserForm::kClassic
                           ? codec_.modern() || (modern_vault && !classic_vault)
                           : !modern_vault && classic_vault;
  if (syncing) {
    prompts.Tell(VaultNotice::kFolderSyncing, {});
    return SaveResult::kFailed;
  }
  if (FormOf(ini) == UserForm::kClassic) return std::nullopt;
  std::optional<ModernSettings> settings;
  try {
    settings = ReadModernSettings(ini);
  } catch (const KeyDerivationError& e) {
    prompts.ReportError(e.what());
    return SaveResult::kFailed;
  }
  if (!settings) {
    prompts.Tell(VaultNotice::kFolderSyncing, {});
    return SaveResult::kFailed;
  }
  if (!codec_.modern()) {
    // Moved to the modern form on another computer, most often with the
    // password this session has.
    switch (SwitchToModern(*settings, master_password(), prompts)) {
      case KeySwitch::kSwitched:
        return std::nullopt;
      case KeySwitch::kFailed:
        return SaveResult::kFailed;
      case KeySwitch::kWrongPassword:
        break;
    }
  } else {
    const VaultKey& key = codec_.credentials().key();
    if (key.salt == settings->salt && key.params == settings->params) return std::nullopt;
  }
  // data.ini's key is not one this session can make: the password was
  // changed on another computer, or both computers moved the user to the
  // modern form, each with its own key. The password now in use is asked
  // once; without it the list is kept beside the vault, which this session
  // can no longer write.
  std::optional<Secret> typed = prompts.AskMasterPassword();
  if (!typed) return KeepListApart(list, prompts);
  switch (SwitchToModern(*settings, *typed, prompts)) {
    case KeySwitch::kSwitched:
      return std::nullopt;
    case KeySwitch::kWrongPassword:
      prompts.Tell(VaultNotice::kWrongPassword, {});
      break;
    case KeySwitch::kFailed:
      break;
  }
  return SaveResult::kFailed;
}

// The password gives data.ini's key: the store goes on under it, and the
// vault written under it meanwhile is merged as any vault changed on disk.
VaultStore::KeySwitch VaultStore::SwitchToModern(const ModernSettings& settings,
                                                 const Secret& password, VaultPrompts& prompts) {
  std::optional<DerivedKeys> keys;
  try {
    keys = prompts.DeriveKeysFor(password, settings.params, settings.salt);
  } catch (const KeyDerivationError& e) {
    prompts.ReportError(e.what());
    return KeySwitch::kFailed;
  }
  if (!keys) return KeySwitch::kFailed;
  if (!SameCheck(keys->check, settings.check)) return KeySwitch::kWrongPassword;
  classic_password_ = Secret(password.view());
  codec_ = VaultCodec(Credentials::Modern(std::move(keys->vault)));
  vault_file_ = codec_.VaultFile(paths_, login_user_);
  backup_vault_file_ = codec_.BackupVaultFile(paths_, login_user_);
  records_ =
      std::make_shared<VersionRecords>(paths_.backup_folder(login_user_), codec_.credentials());
  kept_copy_path_.clear();
  return KeySwitch::kSwitched;
}

std::optional<SaveResult> VaultStore::MergeVaultOnDisk(EntryList& list, VaultPrompts& prompts) {
  SecretPages bytes;
  ReadOutcome outcome = ReadOutcome::kUnreadable;
  try {
    outcome = ReadIfThere(vault_file_, bytes);
  } catch (const std::exception& e) {
    prompts.ReportError(e.what());
    return SaveResult::kFailed;
  }
  if (outcome == ReadOutcome::kAbsent) return std::nullopt;  // nothing there to lose
  if (outcome == ReadOutcome::kRead) {
    // A change of the password cut short leaves the vault under the old key
    // and its copy under data.ini's: the copy is the vault then.
    PreferResealedCopy(vault_file_, codec_.credentials(), bytes);
    const VersionId id = VersionIdOf(bytes.bytes());
    EntryList theirs;
    try {
      codec_.ReadInto(bytes, theirs);
      MergeIn(list, theirs, id, /*loaded_base_if_unrecorded=*/true);
      return std::nullopt;
    } catch (const VaultStreamError&) {
      // Not readable with these credentials: kept apart below.
    } catch (const std::exception& e) {
      prompts.ReportError(e.what());
      return SaveResult::kFailed;
    }
  }
  SecretBytes encrypted;
  try {
    encrypted = codec_.Encode(list);
  } catch (const std::length_error& e) {
    prompts.ReportError(e.what());
    return SaveResult::kFailed;
  }
  return StoreConflictCopy(encrypted, prompts);
}

void VaultStore::MergeClassicLeftover(EntryList& list) {
  const std::string path = paths_.vault_file(login_user_);
  SecretPages bytes;
  try {
    if (ReadIfThere(path, bytes) != ReadOutcome::kRead) return;
    const VersionId id = VersionIdOf(bytes.bytes());
    if (Contains(lineage_, id)) return;  // what this list came from
    EntryList theirs;
    ReadVaultBytes(bytes, Credentials::Classic(classic_password_.view()), theirs);
    MergeIn(list, theirs, id, /*loaded_base_if_unrecorded=*/true);
  } catch (const std::exception&) {
    // Left on disk: only files whose entries were merged are removed.
  }
}

void VaultStore::MergeIn(EntryList& list, const EntryList& theirs, const VersionId& theirs_id,
                         bool loaded_base_if_unrecorded) {
  KnownVersion their_version{theirs_id, records_->digester().Of(theirs)};
  MergeOutcome outcome;
  if (std::optional<std::vector<EntryDigest>> base =
          records_->CommonBase(lineage_, their_version)) {
    outcome = MergeEntries(*base, list, theirs, records_->digester());
  } else if (std::optional<std::vector<EntryDigest>> loaded;
             ((loaded_base_if_unrecorded && !records_->Has(theirs_id)) ||
              CameFromBase(theirs_id)) &&
             (loaded = BaseEntries())) {
    // Made from what this session loaded, as the records say (the base's
    // own record missing), or most likely so when written where no record
    // is kept, as a sync tool brings the other computer's store.
    outcome = MergeEntries(*loaded, list, theirs, base_records_->digester());
  } else {
    // Nothing known in common: what theirs has more is added, nothing removed.
    outcome = MergeEntries({}, list, theirs, records_->digester());
  }
  report_.came_from_theirs += outcome.came_from_theirs;
  report_.removed_there += outcome.removed_there;
  if (!outcome.two_versions.empty() && report_.two_versions.empty()) list.SelectNone();
  for (std::size_t row : outcome.two_versions) {
    list.SetHidden(row, false);
    list.SetSelected(row, true);
    const TData& entry = list.entry(row);
    report_.two_versions.push_back(entry.servicio + " (" + entry.usuario + ")");
  }
  lineage_.push_back(theirs_id);
  merged_.push_back(std::move(their_version));
}

void VaultStore::SettleAfterStore(const EntryList& list, const SecretBytes& stored, StoreMode mode,
                                  VaultPrompts& prompts) noexcept {
  const VersionId written = VersionIdOf({stored.data(), stored.size()});
  vault_seen_ = vault_files::StoredVersion(vault_file_, written);
  std::vector<VersionId> known = lineage_;
  known.push_back(written);
  try {
    std::vector<VersionId> parents;
    if (base_) {
      parents.push_back(base_->id);
      // A base that no record describes (written by an earlier version) gets
      // one now: the other computer's next merge may need its entries.
      if (!base_entries_in_record_ && base_records_ == records_ && !records_->Has(base_->id)) {
        records_->Write(base_->id, base_->entries, {});
      }
    }
    for (const KnownVersion& merged : merged_) {
      parents.push_back(merged.id);
      // A copy from where no record is kept gets one, to serve as a base later.
      if (!records_->Has(merged.id)) records_->Write(merged.id, merged.entries, {});
    }
    base_ = KnownVersion{written, records_->digester().Of(list)};
    base_entries_in_record_ = false;
    records_->Write(written, base_->entries, parents);
  } catch (const fileio::FileError&) {
    // Without a record a later merge is two-way: nothing lost, deletions may return.
  } catch (...) {
    base_.reset();
  }
  base_records_ = records_;
  lineage_ = {written};
  merged_.clear();
  const bool old_form_files = codec_.modern() && OldFormFilesPresent();
  if (old_form_files) {
    SecretPages backup;
    if (ReadIfThere(backup_vault_file_, backup) == ReadOutcome::kRead) {
      known.push_back(VersionIdOf(backup.bytes()));
    }
  }
  const bool refreshed = mode == StoreMode::kVaultAndBackup && RefreshBackup(stored, prompts);
  if (mode != StoreMode::kVaultKeepingOldFiles) {
    fileio::DeleteFile(vault_plain_file_);
    RemoveResealedCopy(vault_file_, codec_.credentials());
    if (old_form_files) RemoveOldFormFiles(known);
  }
  for (const std::string& path : merged_copies_) fileio::DeleteFile(path);
  merged_copies_.clear();
  // A sync tool's copies of the backup, and one left by a change of the
  // password, are older lists: the backup now holds everything they could add.
  if (refreshed) {
    RemoveResealedCopy(backup_vault_file_, codec_.credentials());
    for (const std::string& path : ConflictCopiesIn(paths_.backup_folder(login_user_))) {
      fileio::DeleteFile(path);
    }
  }
  records_->RemoveUnreferenced(LiveVersions());
  if (report_.worth_telling()) {
    const MergeReport told = std::move(report_);
    report_ = {};
    try {
      prompts.TellMerged(told);
    } catch (...) {
      // Nobody could be told; the merged list is stored all the same.
    }
  }
}

bool VaultStore::CameFromBase(const VersionId& theirs_id) const {
  if (!base_) return false;
  const std::vector<VersionId> ancestry = records_->Ancestry({theirs_id});
  return Contains(ancestry, base_->id);
}

std::optional<std::vector<EntryDigest>> VaultStore::BaseEntries() const {
  if (!base_) return std::nullopt;
  if (base_entries_in_record_) return base_records_->EntriesOf(base_->id);
  return base_->entries;
}

// The version the list now comes from: its entries' digests are computed
// here unless its record already holds them.
void VaultStore::RememberBase(const VersionId& id, const EntryList& list) {
  base_records_ = records_;
  base_ = KnownVersion{id, {}};
  base_entries_in_record_ = records_->Has(id);
  if (!base_entries_in_record_) base_->entries = records_->digester().Of(list);
}

// The versions whose records must stay: the vault and what may still be
// merged into it (conflict copies beside it).
std::vector<VersionId> VaultStore::LiveVersions() const {
  std::vector<VersionId> live;
  if (std::optional<VersionId> id = vault_seen_.id()) live.push_back(*id);
  for (const std::string& path : ConflictCopiesIn(paths_.user_folder(login_user_))) {
    SecretPages bytes;
    if (ReadIfThere(path, bytes) == ReadOutcome::kRead) live.push_back(VersionIdOf(bytes.bytes()));
  }
  return live;
}

bool VaultStore::OldFormFilesPresent() const {
  for (const std::string& path : {paths_.vault_file(login_user_), vault_plain_file_,
                                  paths_.backup_vault_file(login_user_), backup_plain_file_}) {
    if (fileio::Examine(path) != fileio::PathState::kAbsent) return true;
  }
  return false;
}

// Files of the classic form beside a modern user's. The old plain files go
// as every store removes them; the encrypted ones only when the records show
// that their list went into the modern vault (an upgrade, a merge): others
// may hold what only the password can read.
void VaultStore::RemoveOldFormFiles(const std::vector<VersionId>& known) noexcept {
  fileio::DeleteFile(backup_plain_file_);
  try {
    std::vector<VersionId> merged_into = records_->Ancestry(known);
    for (const std::string& path :
         {paths_.vault_file(login_user_), paths_.backup_vault_file(login_user_)}) {
      SecretPages bytes;
      if (ReadIfThere(path, bytes) != ReadOutcome::kRead) continue;
      if (Contains(merged_into, VersionIdOf(bytes.bytes()))) fileio::DeleteFile(path);
    }
  } catch (...) {
    // Left for the next store.
  }
}

// Before a merged list replaces the vault, the vault as it was is kept in
// the backup folder (the last few), so a merge can be undone by hand.
void VaultStore::KeepCopyBeforeMerge() const noexcept {
  try {
    if (fileio::Examine(vault_file_) != fileio::PathState::kPresent) return;
    const std::string folder = paths_.backup_folder(login_user_);
    const std::string prefix = NameOf(vault_file_) + kBeforeMergeInfix;
    fileio::CopyFileAtomic(vault_file_,
                           folder + "/" + prefix + vault_files::TimeStamp(std::time(nullptr)),
                           vault_files::kVaultMode, fileio::Permissions::kExactly);
    std::vector<std::string> copies = fileio::NamesIn(folder);
    std::erase_if(copies, [&prefix](const std::string& name) {
      return name.compare(0, prefix.size(), prefix) != 0;
    });
    std::sort(copies.begin(), copies.end());  // the date in the name sorts them
    for (std::size_t i = 0; i + kBeforeMergeCopiesKept < copies.size(); ++i) {
      fileio::DeleteFile(folder + "/" + copies[i]);
    }
  } catch (...) {
    // The merge keeps every entry of both sides; the dated copy is a comfort.
  }
}

// Reads a vault file of this user in either form: the modern one with the
// session's key, or with the password and the file's own parameters when this
// session has the password. False when it cannot be opened.
bool VaultStore::ReadCopy(const std::string& path, EntryList& out, VersionId& id,
                          VaultPrompts& prompts) {
  try {
    SecretPages bytes;
    if (ReadIfThere(path, bytes) != ReadOutcome::kRead) return false;
    id = VersionIdOf(bytes.bytes());
    const std::optional<ModernVaultHeader> header = ReadModernVaultHeader(bytes.bytes());
    const Secret& password = codec_.modern() ? classic_password_ : master_password();
    if (!header) {
      if (password.empty()) return false;  // a classic file needs the password
      ReadVaultBytes(bytes, Credentials::Classic(password.view()), out);
      return true;
    }
    if (codec_.modern() && codec_.credentials().key().salt == header->salt &&
        codec_.credentials().key().params == header->params) {
      codec_.ReadInto(bytes, out);
      return true;
    }
    if (password.empty()) return false;
    CheckKdfParams(header->params);
    std::optional<DerivedKeys> keys = prompts.DeriveKeysFor(password, header->params, header->salt);
    if (!keys) return false;
    ReadVaultBytes(bytes, Credentials::Modern(std::move(keys->vault)), out);
    return true;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
}

SaveResult VaultStore::MergeConflictCopies(EntryList& list, VaultPrompts& prompts) {
  if (read_only_ || failed_load_ || opened_from_backup_) return SaveResult::kDone;
  const std::vector<std::string> copies = ConflictCopiesIn(paths_.user_folder(login_user_));
  if (copies.empty()) return SaveResult::kDone;
  if (!prompts.Ask(VaultQuestion::kMergeConflictCopies, std::to_string(copies.size()))) {
    return SaveResult::kDone;
  }
  for (const std::string& path : copies) {
    EntryList theirs;
    VersionId id{};
    if (!ReadCopy(path, theirs, id, prompts)) {
      report_.left_alone.push_back(path);
      continue;
    }
    MergeIn(list, theirs, id, /*loaded_base_if_unrecorded=*/false);
    merged_copies_.push_back(path);
  }
  if (!report_.changed()) {
    // Everything the copies hold is in the vault already.
    for (const std::string& path : merged_copies_) fileio::DeleteFile(path);
    merged_copies_.clear();
    const MergeReport told = std::move(report_);
    report_ = {};
    if (told.worth_telling()) prompts.TellMerged(told);
    return SaveResult::kDone;
  }
  return StoreVault(list, StoreMode::kVaultAndBackup, prompts);
}

SaveResult VaultStore::MergeFile(EntryList& list, const std::string& path, VaultPrompts& prompts,
                                 MergeReport& report) {
  EntryList theirs;
  VersionId id{};
  if (!ReadCopy(path, theirs, id, prompts)) {
    prompts.Tell(VaultNotice::kFileNotMerged, path);
    return SaveResult::kFailed;
  }
  MergeIn(list, theirs, id, /*loaded_base_if_unrecorded=*/false);
  report = report_;
  if (!report_.changed()) return SaveResult::kDone;  // nothing new: nothing to store
  return StoreVault(list, StoreMode::kVaultAndBackup, prompts);
}

}  // namespace pivra
