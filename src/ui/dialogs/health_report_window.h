// "Informe de seguridad": a modal window over the main list that charts how
// many entries have an empty, weak, reused or old password or a date that
// cannot be read, and lists them, never showing a password. Reused passwords
// are told as numbered groups of entries. A click on a column's header sorts
// the list by it; a double click on a row edits that entry. An entry marked
// "No revisar" stays listed but counts no more; the marks are stored beside
// the vault as soon as they change.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/civil_date.h"
#include "passwords/audit_order.h"
#include "passwords/password_audit.h"
#include "passwords/password_estimates.h"
#include "passwords/review_marks.h"
#include "ui/kit/modal_form.h"
#include "vault/entry_list.h"
#include "vault/vault_store.h"

namespace pivra {

// Edits row `row` of the list with the report's window as owner; true when
// the entry was changed (the edit dialog closed with OK).
using EditEntryAt = std::function<bool(std::size_t row, TForm& report)>;

// Builds the report of `entries` as of `today` in a fresh window kept by
// `owner` and shows it modally above it until "Cerrar", Escape or the frame
// closes it. It opens at once with the strength estimates `estimates` has
// already made; the rest are made in the background on every processor,
// with a progress bar, and the counts, chart and list follow as they come.
// `store` is the login's: its user and credentials find and key the "No
// revisar" marks, which cannot be changed while it writes nothing.
void ShowHealthReport(TForm& owner, const EntryList& entries, PasswordEstimates& estimates,
                      const CivilDate& today, const VaultStore& store, EditEntryAt edit);

class THealthReport : public TModalForm {
 public:
  THealthReport(const EntryList& entries, PasswordEstimates& estimates, const CivilDate& today,
                const VaultStore& store, EditEntryAt edit);
  ~THealthReport() override;

  // The list's columns, in the order shown.
  static constexpr int kColumnCount = 5;
  static constexpr std::array<AuditColumn, kColumnCount> kColumns = {
      AuditColumn::kService, AuditColumn::kUser, AuditColumn::kProblems, AuditColumn::kGroup,
      AuditColumn::kMarked};

  GtkWidget* label_summary;
  GtkWidget* progress;        // shown while estimates are still being made
  GtkWidget* chart;           // a drawing area
  GtkWidget* label_all_good;  // shown when nothing counts as wrong
  GtkWidget* list;            // the GtkTreeView
  GtkWidget* list_scroll;     // its scrolled frame
  std::array<GtkTreeViewColumn*, kColumnCount> list_columns;
  GtkWidget* label_group;  // the selected row's group of entries sharing a password
  GtkWidget* label_hint;
  GtkWidget* button_mark;  // "No revisar" / "Revisar de nuevo" for the selected row
  GtkWidget* button_close;

  const AuditReport& report() const { return report_; }
  // Whether marks can be changed: they were read and the store writes.
  bool marks_changeable() const { return marks_.has_value() && !marks_read_only_; }

  // Handlers.
  void listRowActivated(int report_row);
  void listHeaderClicked(int column);
  void listMarkToggled(int report_row);
  void listSelectionChanged();
  void button_markClick();
  void button_closeClick() { CloseModal(ModalResult::kCancel); }

 private:
  void BuildWindow();
  GtkWidget* BuildList();
  GtkWidget* BuildButtons();
  void ConnectHandlers();
  void ConnectList();
  void ReadMarks(const VaultStore& store);
  // Estimates row `changed` again and shows the result.
  void Refresh(std::size_t changed);
  // Takes the estimates made since the last look, and shows the report anew
  // when there are any; false once every row has its estimate.
  bool TakeNewEstimates();
  void FollowBackgroundEstimates();
  void Audit();
  void ShowProgress();
  void ShowReport();
  void ShowCounts();  // summary, chart, and what is shown or hidden
  void FillList();
  void ShowSortArrows();
  // The entry row (of entries_) the list shows at `report_row`, if any.
  std::optional<std::size_t> EntryAt(int report_row) const;
  std::optional<std::size_t> SelectedEntry() const;
  void SelectEntry(std::size_t row);
  void SetMarked(std::size_t row, bool marked);
  // Writes the marks; false (and told) when that failed.
  bool StoreMarks();
  void ShowSelectedGroup();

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
  GtkListStore* rows_ = nullptr;  // see the Column enumeration in the .cpp
  SortChoice sort_;               // column: a place in kColumns
  std::string marks_path_;
  std::optional<ReviewMarks> marks_;
  bool marks_read_only_ = false;
  std::string marks_error_;   // why the marks could not be read, told once shown
  std::vector<bool> marked_;  // one per row of entries_
};

}  // namespace pivra
