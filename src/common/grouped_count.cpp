/*
 * Writes counts with full stops between groups of thousands.
 */
#include "common/grouped_count.h"

namespace pivra {

std::string GroupedCount(std::uint64_t count) {
  std::string digits = std::to_string(count);
  if (digits.size() <= 4) return digits;
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 12345, i=2 leaves three digits, so out becomes 12.345.
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back('.');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace pivra
