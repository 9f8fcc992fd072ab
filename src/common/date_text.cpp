/*
 * Formats dates as zero-padded dd/mm/yyyy, for a given tm or for today's local date.
 */
#include "common/date_text.h"

#include <cstdio>

namespace pivra {

std::string DateText(const std::tm& date) {
  char buf[32];
  // tm_mon counts from 0 and tm_year from 1900.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date.tm_mday, date.tm_mon + 1,
                date.tm_year + 1900);
  return buf;
}

std::string TodayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return DateText(local);
}

}  // namespace pivra
