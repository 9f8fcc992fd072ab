// Any bytes as data.ini: parsing never fails, and what is written back reads
// back to the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "accounts/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  pivra::IniFile ini = pivra::IniFile::Parse(bytes);
  ini.ReadString("settings", "tux", "default value");
  const std::string once = ini.Serialize();
  if (pivra::IniFile::Parse(once).Serialize() != once) std::abort();

  ini.WriteString("settings", "tux", "value");
  if (ini.ReadString("SETTINGS", "TUX", "") != "value") std::abort();
  const std::string written = ini.Serialize();
  if (pivra::IniFile::Parse(written).Serialize() != written) std::abort();
  return 0;
}
