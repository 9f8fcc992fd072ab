/*
 * Keeps the process-wide window pointers, date format, paths root and test clock as plain globals.
 * The paths root and fixed today live in optionals so that ResetProcessStateForTesting can return
 * them to unset.
 */
#include "ui/app/app_state.h"

#include "common/date_text.h"

namespace pivra {

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;

DateFormat process_date_format;

namespace {
std::optional<Paths> app_paths;
std::optional<std::tm> fixed_today;
}  // namespace

void SetExecutableFolder(std::string folder) {
  app_paths.emplace(std::move(folder));
}

const Paths& AppPaths() {
  // If SetExecutableFolder was never called, the first call fills the root from the real
  // executable folder. A test must set its folder before that call.
  if (!app_paths) app_paths.emplace(ExecutableFolder());
  return *app_paths;
}

void SetProcessDateFormat() {
  process_date_format = DateFormat{"dd/mm/yyyy", '/'};
}

std::string TodayDateText() {
  return fixed_today ? DateText(*fixed_today) : TodayText();
}

void SetTodayForTesting(std::optional<std::tm> today) {
  fixed_today = today;
}

void ResetProcessStateForTesting() {
  Form1 = nullptr;
  Form2 = nullptr;
  Form3 = nullptr;
  process_date_format = DateFormat{};
  app_paths.reset();
  fixed_today.reset();
}

}  // namespace pivra
