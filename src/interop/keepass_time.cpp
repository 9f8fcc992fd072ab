/*
 * Converts KeePass document times to and from Unix seconds, and dd/mm/yyyy entry dates to and from
 * local time. ParseKeePassTime tries the ISO 8601 reader first and falls back to the Base64 binary
 * form. Both readers validate fields with Digits and DaysOf. LocalNoonOf reads a date, builds
 * local noon with mktime, and accepts it only when LocalDateText turns that moment back into the
 * same text.
 */
#include "interop/keepass_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/base64.h"
#include "common/date_text.h"

namespace pivra::interop {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

// Seconds from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixFromYearOne = 62135596800;

// The number of `width` digits at `pos`, or -1.
int Digits(std::string_view text, std::size_t pos, std::size_t width) {
  // Width checks come first, so a short text gives -1 rather than reading past its end; e.g.
  // Digits("2024-03", 0, 4) is 2024.
  if (pos + width > text.size()) return -1;
  int n = 0;
  for (std::size_t k = pos; k < pos + width; ++k) {
    if (text[k] < '0' || text[k] > '9') return -1;
    n = n * 10 + (text[k] - '0');
  }
  return n;
}

std::optional<int64_t> DaysOf(int y, int m, int d) {
  year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  // year_month_day::ok rejects impossible days such as 31 February, and years below 1 are refused.
  // The result counts days from 1970-01-01 and is negative before it: 1970-01-02 gives 1.
  if (y < 1 || !ymd.ok()) return std::nullopt;
  return sys_days{ymd}.time_since_epoch().count();
}

// "+hh:mm", "-hh:mm", "Z" or nothing at `pos`, as seconds east of UTC.
std::optional<int64_t> ZoneOffset(std::string_view text, std::size_t pos) {
  std::string_view zone = text.substr(pos);
  // An empty zone and "Z" both mean UTC.
  if (zone.empty() || zone == "Z") return 0;
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') {
    return std::nullopt;
  }
  int hours = Digits(zone, 1, 2), minutes = Digits(zone, 4, 2);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return std::nullopt;
  int64_t offset = hours * 3600 + minutes * 60;
  // "-05:30" gives -(5*3600 + 30*60) = -19800.
  return zone[0] == '+' ? offset : -offset;
}

std::optional<int64_t> ParseIso(std::string_view text) {
  // The fixed layout "yyyy-mm-ddThh:mm:ss" takes 19 bytes; the separator checks come before any
  // Digits call.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
  int h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
  // A seconds field of 60 is accepted and simply carries into the next minute.
  if (y < 0 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) {
    return std::nullopt;
  }
  std::optional<int64_t> days = DaysOf(y, mo, d);
  std::size_t pos = 19;
  // Fraction digits are skipped, not rounded, so ".999" is dropped.
  if (pos < text.size() && text[pos] == '.') {
    do ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9');
  }
  std::optional<int64_t> offset = ZoneOffset(text, pos);
  if (!days || !offset) return std::nullopt;
  // Local time minus the offset gives UTC: "1970-01-02T00:00:00+01:00" is 86400 - 3600 = 82800.
  return *days * 86400 + int64_t{h} * 3600 + int64_t{mi} * 60 + s - *offset;
}

std::optional<int64_t> ParseBinary(std::string_view text) {
  std::string bytes = Base64Decode(text);
  // Re-encoding must give back exactly `text`, so any other length or a non-canonical spelling of
  // the same bytes is refused.
  if (bytes.size() != 8 || Base64Encode(bytes) != text) return std::nullopt;
  uint64_t seconds = 0;
  // Bytes are folded from the last to the first, which reads them little-endian.
  for (int k = 7; k >= 0; --k) seconds = (seconds << 8) | static_cast<unsigned char>(bytes[k]);
  // Counts above INT64_MAX are refused before the signed cast.
  if (seconds > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(seconds) - kUnixFromYearOne;
}

}  // namespace

std::string IsoTime(int64_t unix_seconds) {
  int64_t days = unix_seconds / 86400, rest = unix_seconds % 86400;
  // Division truncates toward zero, so negative times are moved down one day: -1 becomes day -1
  // with rest 86399, written "1969-12-31T23:59:59Z".
  if (rest < 0) rest += 86400, --days;
  year_month_day ymd{sys_days{std::chrono::days{days}}};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60));
  return buf;
}

std::optional<int64_t> ParseKeePassTime(std::string_view text) {
  // A text that fails the ISO reader gets a second chance as the binary form.
  if (std::optional<int64_t> t = ParseIso(text)) return t;
  return ParseBinary(text);
}

std::optional<std::string> LocalDateText(int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  // Years outside 1 to 9999 are refused so that the date always has four year digits.
  if (::localtime_r(&t, &local) == nullptr || local.tm_year + 1900 < 1 ||
      local.tm_year + 1900 > 9999) {
    return std::nullopt;
  }
  return DateText(local);
}

std::optional<int64_t> LocalNoonOf(std::string_view date) {
  if (date.size() != 10 || date[2] != '/' || date[5] != '/') return std::nullopt;
  int d = Digits(date, 0, 2), m = Digits(date, 3, 2), y = Digits(date, 6, 4);
  // DaysOf rejects dates such as 30/02 before mktime can normalise them into March.
  if (d < 0 || m < 0 || y < 0 || !DaysOf(y, m, d)) return std::nullopt;
  std::tm local{};
  local.tm_mday = d;
  local.tm_mon = m - 1;
  local.tm_year = y - 1900;
  local.tm_hour = 12;
  // -1 lets mktime decide whether daylight saving applies on that date.
  local.tm_isdst = -1;
  std::time_t t = std::mktime(&local);
  // KeePass times run from year 1 to year 9999 in UTC.
  constexpr int64_t kFirst = -kUnixFromYearOne, kLast = 253402300799;  // 9999-12-31T23:59:59Z
  // The read-back comparison refuses any moment whose local date is not the requested one.
  if (t == static_cast<std::time_t>(-1) || t < kFirst || t > kLast || LocalDateText(t) != date) {
    return std::nullopt;
  }
  return static_cast<int64_t>(t);
}

}  // namespace pivra::interop
