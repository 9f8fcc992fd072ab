// "Informe de seguridad...": the password health report over the main list,
// whose rows are edited from it as from the list itself.
#include "common/civil_date.h"
#include "ui/app/app_state.h"
#include "ui/dialogs/health_report_window.h"
#include "ui/main_window/main_window.h"

namespace pivra {

void TForm2::OnSecurityReport() {
  // "Today" as the rest of the program sees it (tests fix it). A date that
  // cannot be read makes nothing old.
  const CivilDate today = ParseDateText(TodayDateText()).value_or(CivilDate{});
  ShowHealthReport(
      *this, entries_, estimates_, today, store_,
      [this](std::size_t row, TForm& report) { return EditEntryFromReport(row, report); });
}

bool TForm2::EditEntryFromReport(std::size_t row, TForm& report) {
  if (store_.read_only()) return false;
  entries_.SelectNone();
  entries_.SetSelected(row, true);
  list_->ShowSelectionOfList();
  return EditRow(row, report);
}

}  // namespace pivra
