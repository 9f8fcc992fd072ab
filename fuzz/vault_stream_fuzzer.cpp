// Feeds raw bytes to the vault stream reader. Whatever it keeps, after a clean
// read or an error, must write out and read back to the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "vault/vault_stream.h"

namespace {

bool SameRows(const pivra::EntryList& a, const pivra::EntryList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& x = a.row(i);
    const auto& y = b.row(i);
    if (!(x.data == y.data) || x.selected != y.selected || x.hidden != y.hidden ||
        !(x.layout == y.layout))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  pivra::EntryList list;
  try {
    pivra::ReadVaultStream(std::span<const unsigned char>(data, size), list);
  } catch (const pivra::VaultStreamError&) {
    // The rows read up to the error are kept and must be sound too.
  }
  const pivra::SecretBytes written = pivra::WriteVaultStream(list);
  if (written.size() != written.capacity()) std::abort();  // the size was worked out exactly

  pivra::EntryList again;
  pivra::ReadVaultStream(written, again);  // a stream we wrote must read without error
  if (!SameRows(list, again)) std::abort();
  return 0;
}
