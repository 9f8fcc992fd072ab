/*
 * Checks ParseDateText, which accepts only dd/mm/yyyy written with exactly two, two and four
 * digits and naming a real day. Also checks IsMoreThanYearsBefore at its boundary: exactly N years
 * is not old, one more day is, and a date after today is never old.
 */
#include "common/civil_date.h"

#include <gtest/gtest.h>

#include <optional>

namespace pivra {
namespace {

TEST(CivilDate, ReadsOnlyRealDaysWrittenDdMmYyyy) {
  struct Case {
    const char* text;
    std::optional<CivilDate> date;
  };
  const Case cases[] = {
      {"05/03/2024", CivilDate{2024, 3, 5}},
      {"31/12/1999", CivilDate{1999, 12, 31}},
      {"29/02/2024", CivilDate{2024, 2, 29}},
      {"29/02/2000", CivilDate{2000, 2, 29}},
      {"29/02/1900", std::nullopt},  // not a leap year
      {"29/02/2023", std::nullopt},
      {"31/04/2024", std::nullopt},
      {"31/02/2020", std::nullopt},
      {"00/01/2020", std::nullopt},
      {"01/00/2020", std::nullopt},
      {"01/13/2020", std::nullopt},
      {"01/01/0000", std::nullopt},
      {"5/3/2024", std::nullopt},
      {"05-03-2024", std::nullopt},
      {"2024-03-05", std::nullopt},
      {"05/03/2024 ", std::nullopt},
      {"05/03/24", std::nullopt},
      {"0a/03/2024", std::nullopt},
      {"+5/03/2024", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDateText(c.text), c.date) << c.text;
}

TEST(CivilDate, MoreThanTwoYearsBefore) {
  const CivilDate today{2025, 6, 15};
  struct Case {
    CivilDate date;
    bool old;
  };
  const Case cases[] = {
      {{2023, 6, 15}, false},  // exactly two years
      {{2023, 6, 14}, true},  {{2023, 6, 16}, false}, {{2022, 12, 31}, true},
      {{2025, 6, 15}, false}, {{2030, 1, 1}, false},  // a date to come is never old
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMoreThanYearsBefore(c.date, 2, today), c.old)
        << c.date.day << "/" << c.date.month << "/" << c.date.year;
  }
  // 29 February: two years later there is no such day; it is old from 1 March.
  EXPECT_FALSE(IsMoreThanYearsBefore({2020, 2, 29}, 2, {2022, 2, 28}));
  // 2022 has no 29 February, so the two-year mark falls on 1 March.
  EXPECT_TRUE(IsMoreThanYearsBefore({2020, 2, 29}, 2, {2022, 3, 1}));
}

}  // namespace
}  // namespace pivra
