// "Informe de seguridad": a modal window over the main list that charts how
// many entries have an empty, weak, reused or old password and lists them,
// never showing a password. A double click on a row edits that entry.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "common/civil_date.h"
#include "passwords/password_audit.h"
#include "passwords/password_estimates.h"
#include "ui/kit/modal_form.h"
#include "vault/entry_list.h"

namespace pivra {

// Edits row `row` of the list with the report's window as owner; true when
// the entry was changed (the edit dialog closed with OK).
using EditEntryAt = std::function<bool(std::size_t row, TForm& report)>;

// Builds the report of `entries` as of `today` in a fresh window kept by
// `owner` and shows it modally above it until "Cerrar", Escape or the frame
// closes it. The strength estimates come from `estimates`, which makes those
// it does not know yet.
void ShowHealthReport(TForm& owner, const EntryList& entries, PasswordEstimates& estimates,
                      const CivilDate& today, EditEntryAt edit);

class THealthReport : public TModalForm {
 public:
  THealthReport(const EntryList& entries, PasswordEstimates& estimates, const CivilDate& today,
                EditEntryAt edit);

  GtkWidget* label_summary;
  GtkWidget* chart;           // a drawing area
  GtkWidget* label_all_good;  // shown when nothing is wrong
  GtkWidget* list;            // the GtkTreeView
  GtkWidget* list_scroll;     // its scrolled frame
  GtkWidget* label_hint;
  GtkWidget* button_close;

  const AuditReport& report() const { return report_; }

  // Handlers.
  void listRowActivated(int report_row);
  void button_closeClick() { CloseModal(ModalResult::kCancel); }

 private:
  void BuildWindow();
  GtkWidget* BuildList();
  void ConnectHandlers();
  // Estimates row `changed` again (every row when none) and shows the result.
  void Refresh(std::optional<std::size_t> changed);
  void ShowReport();
  void DrawChart(cairo_t* cr, const GtkAllocation& area) const;

  const EntryList& entries_;
  PasswordEstimates& known_estimates_;
  CivilDate today_;
  EditEntryAt edit_;
  std::vector<double> estimates_;  // one per row of entries_
  AuditReport report_;
  GtkListStore* rows_ = nullptr;  // entry index, service, user, problems in words
};

}  // namespace pivra
