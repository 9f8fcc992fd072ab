// Times as KeePass documents hold them, and the dd/mm/yyyy dates of entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pivra::interop {

// Seconds since 1970-01-01 00:00:00 UTC written as "2024-03-05T11:00:00Z".
std::string IsoTime(int64_t unix_seconds);

// A time of a KeePass document: ISO 8601 ("2024-03-05T11:00:00Z"; a fraction
// of a second and a "+hh:mm" offset are allowed, no zone means UTC), or the
// Base64 of eight little-endian bytes counting seconds since 0001-01-01 UTC
// (what KeePassXC writes for a KDBX 4 database). nullopt when unreadable.
std::optional<int64_t> ParseKeePassTime(std::string_view text);

// The local calendar date of a time, as dd/mm/yyyy.
std::optional<std::string> LocalDateText(int64_t unix_seconds);

// Noon, local time, of a dd/mm/yyyy date: the moment that shows the same
// date in the zones around this one. nullopt when `date` is not such a date,
// falls outside the years 1 to 9999 in UTC, or would not read back as the
// same text.
std::optional<int64_t> LocalNoonOf(std::string_view date);

}  // namespace pivra::interop
