// "Informe de seguridad...": the password health report over the main list,
// whose rows are edited from it as from the list itself.
#include "common/civil_date.h"
#include "ui/app_state.h"
#include "ui/edit_entry_dialog.h"
#include "ui/health_report_window.h"
#include "ui/main_window.h"

namespace pivra {

void TForm2::MenuItem18Click() {
  // "Today" as the rest of the program sees it (tests fix it). A date that
  // cannot be read makes nothing old.
  const CivilDate today = ParseDateText(TodayDateText()).value_or(CivilDate{});
  ShowHealthReport(*this, entries_, estimates_, today, [this](std::size_t row, TForm& report) {
    return EditEntryFromReport(row, report);
  });
}

bool TForm2::EditEntryFromReport(std::size_t row, TForm& report) {
  entries_.SelectNone();
  entries_.SetSelected(row, true);
  list_->ShowSelectionOfList();
  std::optional<TData> edited = RunEditEntryDialog(report, entries_.entry(row));
  if (!edited) return false;
  SetCommentsText(edited->comentarios);
  entries_.SetEntry(row, std::move(*edited));
  list_->RowChanged(row);
  return true;
}

}  // namespace pivra
