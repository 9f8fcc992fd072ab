/*
 * Checks that DateText zero-pads day and month, counts tm_mon from zero and tm_year from 1900, and
 * that TodayText always gives ten characters.
 */
#include "common/date_text.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(DateText, TwoDigitDayAndMonthFourDigitYear) {
  struct Case {
    int day, month, year;
    const char* text;
  };
  for (const Case& c : {Case{5, 3, 2024, "05/03/2024"}, Case{31, 12, 1999, "31/12/1999"},
                        Case{1, 1, 2026, "01/01/2026"}}) {
    std::tm t{};
    t.tm_mday = c.day;
    t.tm_mon = c.month - 1;
    t.tm_year = c.year - 1900;
    EXPECT_EQ(DateText(t), c.text);
  }
  EXPECT_EQ(TodayText().size(), 10u);
}

}  // namespace
}  // namespace pivra
