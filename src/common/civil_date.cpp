#include "common/civil_date.h"

namespace pivra {
namespace {

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The number in text[at, at + digits), or -1 when a byte there is no digit.
int DigitsAt(std::string_view text, std::size_t at, std::size_t digits) {
  int value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<CivilDate> ParseDateText(std::string_view text) {
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
  const CivilDate date{DigitsAt(text, 6, 4), DigitsAt(text, 3, 2), DigitsAt(text, 0, 2)};
  if (date.year < 1 || date.month < 1 || date.month > 12) return std::nullopt;
  if (date.day < 1 || date.day > DaysInMonth(date.year, date.month)) return std::nullopt;
  return date;
}

CivilDate CivilDateOf(const std::tm& date) {
  return {date.tm_year + 1900, date.tm_mon + 1, date.tm_mday};
}

bool IsMoreThanYearsBefore(const CivilDate& date, int years, const CivilDate& today) {
  // Compared as (year, month, day) tuples, so a 29 February needs no rounding.
  return CivilDate{date.year + years, date.month, date.day} < today;
}

}  // namespace pivra
