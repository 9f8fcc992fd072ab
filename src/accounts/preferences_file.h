// preferencias.ini, the user's preferences file, as a whole: each concern
// (the session lock, the password generator...) keeps a section of its own,
// and writing one section leaves the others as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "accounts/ini_file.h"
#include "accounts/paths.h"

namespace pivra {

// A value of the file that is a whole decimal number from `low` to `high`;
// nothing for any other text.
std::optional<int> ParseNumberInRange(std::string_view text, int low, int high);

// The file's bytes. Throws fileio::FileError: ENOENT when there is no file,
// EFBIG, before reading any byte, when it is larger than 64 KiB (far more
// than it ever needs: a larger one is not ours).
std::string ReadPreferencesBytes(const Paths& paths, const std::string& user);

// The file as it stands, for changing a section of it; an empty file when
// there is none or it cannot be read (nothing of it could be kept then).
IniFile PreferencesToUpdate(const Paths& paths, const std::string& user);

// Replaces the file with `ini` (mode 0600, whatever the old one had). The
// user's folder must exist: it is not made here. Throws fileio::FileError.
void WritePreferences(const Paths& paths, const std::string& user, const IniFile& ini);

}  // namespace pivra
