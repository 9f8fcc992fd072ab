// A calendar date read back from the "dd/mm/yyyy" text that entries carry,
// for the checks that need to compare dates (how old a password is).
#pragma once

#include <compare>
#include <ctime>
#include <optional>
#include <string_view>

namespace pivra {

struct CivilDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to the month's length
  friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

// The date written exactly as "dd/mm/yyyy" (two digits, "/", two digits, "/",
// four digits) naming a real day of a year from 1 on; nothing otherwise.
std::optional<CivilDate> ParseDateText(std::string_view text);

CivilDate CivilDateOf(const std::tm& date);

// True when `date` lies more than `years` whole years before `today`: the
// same day `years` years later is still before today. A 29 February becomes
// old on the 1 March.
bool IsMoreThanYearsBefore(const CivilDate& date, int years, const CivilDate& today);

}  // namespace pivra
