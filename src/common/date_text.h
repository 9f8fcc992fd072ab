// Dates as the program writes them: dd/mm/yyyy with "/" as separator.
#pragma once

#include <ctime>
#include <string>

namespace pivra {

// 5 March 2024 -> "05/03/2024".
std::string DateText(const std::tm& date);
// Today's local date in that form.
std::string TodayText();

}  // namespace pivra
