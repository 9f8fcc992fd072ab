// "Informe de seguridad": a modal window over the main list that charts how
// many entries have an empty, weak, reused or old password and lists them,
// never showing a password. A double click on a row edits that entry.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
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
// closes it. It opens at once with the strength estimates `estimates` has
// already made; the rest are made in the background on every processor,
// with a progress bar, and the counts, chart and list follow as they come.
void ShowHealthReport(TForm& owner, const EntryList& entries, PasswordEstimates& estimates,
                      const CivilDate& today, EditEntryAt edit);

class THealthReport : public TModalForm {
 public:
  THealthReport(const EntryList& entries, PasswordEstimates& estimates, const CivilDate& today,
                EditEntryAt edit);
  ~THealthReport() override;

  GtkWidget* label_summary;
  GtkWidget* progress;        // shown while estimates are still being made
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
  // Estimates row `changed` again and shows the result.
  void Refresh(std::size_t changed);
  // Takes the estimates made since the last look, and shows the report anew
  // when there are any; false once every row has its estimate.
  bool TakeNewEstimates();
  void FollowBackgroundEstimates();
  void ShowProgress();
  void ShowReport();
  void ShowCounts();  // summary, chart, and what is shown or hidden
  void FillList();
  void DrawChart(cairo_t* cr, const GtkAllocation& area) const;

  const EntryList& entries_;
  PasswordEstimates& known_estimates_;
  CivilDate today_;
  EditEntryAt edit_;
  std::vector<double> estimates_;                   // one per row of entries_
  std::vector<PasswordEstimates::Digest> digests_;  // what each row's estimate is kept under
  std::vector<char> known_;                         // whether estimates_[row] is made yet
  std::size_t unknown_ = 0;
  guint follow_timer_ = 0;
  guint fill_idle_ = 0;
  gint64 listed_at_ = 0;  // when the list was last filled (monotonic, µs)
  AuditReport report_;
  GtkListStore* rows_ = nullptr;  // entry index, service, user, problems in words
};

}  // namespace pivra
