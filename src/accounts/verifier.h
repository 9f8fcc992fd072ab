// The master-password verifier stored as key `tux` of section `settings` in
// each user's data.ini: Base64 of the Blowfish-encrypted, length-framed MD5
// text of the password.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "accounts/ini_file.h"
#include "accounts/paths.h"

namespace pivra {

// The verifier_key build setting, at most its first 56 bytes.
std::string_view VerifierKey();

// Frames `text` with its little-endian length, pads with zeros to a multiple
// of 8 and encrypts each block with Blowfish (ECB, little-endian halves).
// Only the first 56 key bytes count; an empty key throws std::invalid_argument.
std::string EncryptText(std::string_view key, std::string_view text);
// The inverse; nullopt when the bytes are too short for their length field.
std::optional<std::string> DecryptText(std::string_view key, std::string_view bytes);

// The 56-character stored value for `password` under VerifierKey().
std::string MakeVerifier(std::string_view password);

// True when `typed` is the password of `user`. A missing data.ini, section or
// key, or a damaged value, is simply a wrong password. A data.ini that exists
// but cannot be read throws fileio::FileError (its what() is the system text).
bool VerifyPassword(const Paths& paths, const std::string& user, std::string_view typed);
// The same check against a data.ini already read.
bool VerifyStoredVerifier(const IniFile& ini, std::string_view typed);

}  // namespace pivra
