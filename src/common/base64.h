// Base64 with the standard alphabet and "=" padding.
#pragma once

#include <string>
#include <string_view>

namespace pivra {

std::string Base64Encode(std::string_view bytes);
// Lenient reading: characters outside the alphabet are skipped and the first
// "=" ends the data. Never fails; a damaged text gives fewer bytes.
std::string Base64Decode(std::string_view text);

}  // namespace pivra
