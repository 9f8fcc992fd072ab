/*
 * Shows the security report window and keeps it current while password strength estimates keep
 * arriving. The constructor reads the "No revisar" marks, builds and wires the widgets, and takes
 * whatever estimates already exist. If any are missing, it starts polling the background run on a
 * timer. Each new batch of estimates rebuilds report_ through Audit, then refreshes the counts and
 * chart, and refills the list at most every few seconds. The list itself is first filled from a
 * low-priority idle source, after the window has shown. Toggling a mark, or editing an entry from
 * a double click, updates estimates_, marked_ and report_ and stores the marks at once. The
 * destructor removes any pending timer or idle source so neither can call back into a destroyed
 * window.
 */
#include "ui/dialogs/health_report_window.h"

#include <algorithm>
#include <memory>
#include <string>

#include "common/file_io.h"
#include "common/grouped_count.h"
#include "ui/app/app_state.h"
#include "ui/dialogs/health_report_chart.h"
#include "ui/kit/widgets.h"

namespace pivra {
namespace {

// The list's model. kGroup is the group's number as shown ("" for none),
// kGroupIndex its place in AuditReport::reused_groups (-1 for none).
enum Column { kIndex, kService, kUser, kProblems, kGroup, kMarked, kGroupIndex, kModelColumns };

// Only the window's default size: the user can resize it, and the hint's width request sets how
// narrow it can get.
constexpr int kWindowWidth = 900;
constexpr int kWindowHeight = 600;
// The hint wraps at this width, the narrowest the window gets.
constexpr int kHintWidth = 700;
// Each cell keeps at most this many leading bytes of a field before it is made showable.
constexpr std::size_t kCellTextBytes = 8192;
// A group's line names this many of its entries, then tells how many more.
constexpr std::size_t kGroupNamesShown = 5;
// Each service and user name in a group's line is cut to this many leading bytes, so five names
// stay short whatever the fields hold.
constexpr std::size_t kGroupNameBytes = 80;
// How often the window looks at what the background run has estimated.
constexpr guint kFollowMs = 300;
// How often, at most, the list is filled anew while estimates come.
constexpr gint64 kRelistUs = gint64{3} * G_USEC_PER_SEC;
// What a row not estimated yet counts as meanwhile: not weak (its real
// estimate may still make it so).
constexpr double kNotYetEstimated = 100.0;
// Each header column keeps its place in list_columns under this key, so one shared click handler
// can tell which header was pressed.
constexpr const char* kColumnKey = "pivra-report-column";
// Shown whenever no row is selected or the selected row belongs to no group.
constexpr const char* kNoGroupText =
    "Las entradas que comparten una contraseña llevan el mismo número en la columna GRUPO.";

// A cell shows the start of a text, as the main list does: laying out a
// text of megabytes would freeze the window.
std::string CellText(const std::string& text) {
  return ui::ShownText(ui::LeadingText(text, kCellTextBytes));
}

// The marked part is added only when at least one entry is marked, so an unmarked vault shows just
// two counts.
std::string Summary(const AuditReport& report) {
  std::string text = "Entradas revisadas: " + GroupedCount(report.total) +
                     "    Con algún problema: " + GroupedCount(report.with_problems);
  if (report.marked != 0) text += "    Marcadas «No revisar»: " + GroupedCount(report.marked);
  return text;
}

// ShowCounts shows this only when no entry has a problem; the extra clause tells that marked
// entries were left out of that verdict.
std::string AllGoodText(const AuditReport& report) {
  std::string text = "Ninguna contraseña vacía, débil, repetida, antigua ni con fecha ilegible";
  return text + (report.marked != 0 ? " fuera de las marcadas «No revisar»." : ".");
}

// "Gmail (ana)", or the service alone for an entry without a user name.
std::string EntryName(const TData& entry) {
  // Both service and user are cut before they are shown, so one huge field cannot crowd out the
  // other names in the line.
  std::string name = ui::ShownText(ui::LeadingText(entry.servicio, kGroupNameBytes));
  if (!entry.usuario.empty()) {
    name += " (" + ui::ShownText(ui::LeadingText(entry.usuario, kGroupNameBytes)) + ")";
  }
  return name;
}

// "Grupo 2, la misma contraseña en 3 entradas: Amazon (ana), Ebay (ana), ..."
std::string GroupText(const EntryList& entries, const std::vector<std::size_t>& members,
                      std::size_t group) {
  // `group` is the zero-based place in reused_groups and is shown plus one. For a group of 7
  // members, named = min(7, 5) = 5, and 5 < 7 adds " y 2 más".
  std::string text = "Grupo " + GroupedCount(group + 1) + ", la misma contraseña en " +
                     GroupedCount(members.size()) + " entradas: ";
  const std::size_t named = std::min(members.size(), kGroupNamesShown);
  for (std::size_t k = 0; k < named; ++k) {
    // The separator goes only between names, never before the first one.
    text += (k == 0 ? "" : ", ") + EntryName(entries.entry(members[k]));
  }
  if (named < members.size()) text += " y " + GroupedCount(members.size() - named) + " más";
  return text + ".";
}

// The label is left-aligned and vertically centred, and its accessible name starts out as its
// text.
GtkWidget* NewLabel(const char* text, std::uint32_t rgb, int pixels, bool bold) {
  GtkWidget* label = gtk_label_new(text);
  ui::SetFontPixels(label, pixels, bold);
  ui::SetForeground(label, ui::ColorFromRgb(rgb));
  gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
  ui::SetAccessibleName(label, text);
  return label;
}

// Keeps the accessible name in step with the shown text, so a screen reader reads the current
// value and not the one set at build time.
void SetLabel(GtkWidget* label, const std::string& text) {
  gtk_label_set_text(GTK_LABEL(label), text.c_str());
  ui::SetAccessibleName(label, text.c_str());
}

// Fixed sizing is needed because BuildList turns on fixed-height mode, which GTK allows only when
// every column is fixed.
GtkTreeViewColumn* NewColumn(GtkWidget* tree, const char* caption, int width, int place) {
  GtkTreeViewColumn* column = gtk_tree_view_column_new();
  gtk_tree_view_column_set_title(column, caption);
  gtk_tree_view_column_set_resizable(column, TRUE);
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(column, width);
  // A click on the header sorts by the column.
  gtk_tree_view_column_set_clickable(column, TRUE);
  // This stored place is read back by the header handler in ConnectList; it also indexes kColumns
  // when FillList sorts.
  g_object_set_data(G_OBJECT(column), kColumnKey, GINT_TO_POINTER(place));
  gtk_tree_view_append_column(GTK_TREE_VIEW(tree), column);
  return column;
}

// Ellipsizing keeps each row to one line, which fixed-height mode relies on. Only the problems
// column expands to take spare width.
GtkTreeViewColumn* AddTextColumn(GtkWidget* tree, const char* caption, int column, int width,
                                 int place, bool expand = false) {
  GtkTreeViewColumn* view_column = NewColumn(tree, caption, width, place);
  GtkCellRenderer* cell = gtk_cell_renderer_text_new();
  g_object_set(cell, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  gtk_tree_view_column_pack_start(view_column, cell, TRUE);
  gtk_tree_view_column_add_attribute(view_column, cell, "text", column);
  gtk_tree_view_column_set_expand(view_column, expand ? TRUE : FALSE);
  return view_column;
}

// A watch pointer over a window while it lives.
class BusyPointer {
 public:
  // A widget that is not yet realized has no GdkWindow; in that case the pointer is left alone.
  explicit BusyPointer(GtkWidget* window) : window_(gtk_widget_get_window(window)) {
    if (window_ == nullptr) return;
    GdkCursor* watch = gdk_cursor_new(GDK_WATCH);
    gdk_window_set_cursor(window_, watch);
    // The window keeps its own reference to the cursor, so ours can go at once.
    gdk_cursor_unref(watch);
    // Flushing makes the watch appear now: the main loop will not run again until the long work in
    // its scope is done.
    gdk_flush();
  }
  ~BusyPointer() {
    // Passing null gives the window back its parent's cursor.
    if (window_ != nullptr) gdk_window_set_cursor(window_, nullptr);
  }
  // Copying is deleted so that only one object ever resets the cursor it set.
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  GdkWindow* window_;
};

}  // namespace

void ShowHealthReport(TForm& owner, const EntryList& entries, PasswordEstimates& estimates,
                      const CivilDate& today, const VaultStore& store, EditEntryAt edit) {
  // Construction happens inside the inner block, so the busy pointer is gone before the modal loop
  // starts.
  std::unique_ptr<THealthReport> fresh;
  {
    // Estimating a large vault takes a moment.
    BusyPointer busy(owner.window());
    fresh = std::make_unique<THealthReport>(entries, estimates, today, store, std::move(edit));
  }
  // The previous report of this owner goes now; this one stays until the next.
  owner.Adopt(std::move(fresh)).ShowModal(owner);
}

THealthReport::THealthReport(const EntryList& entries, PasswordEstimates& estimates,
                             const CivilDate& today, const VaultStore& store, EditEntryAt edit)
    : entries_(entries),
      known_estimates_(estimates),
      today_(today),
      edit_(std::move(edit)),
      digests_(estimates.DigestsOf(entries)) {
  // The order matters here. ReadMarks must come first because BuildList reads marks_changeable()
  // to make the check box activatable. ConnectHandlers needs the widgets that BuildWindow creates.
  ReadMarks(store);
  BuildWindow();
  ConnectHandlers();
  // What the background run has made so far is shown at once; the rest follows.
  estimates_.assign(entries_.size(), kNotYetEstimated);
  unknown_ = known_estimates_.LookUp(digests_, estimates_, known_);
  // The polling timer runs only while some row still lacks an estimate.
  if (unknown_ > 0) FollowBackgroundEstimates();
  // The first audit uses the placeholders, so the counts are already shown on opening and then
  // corrected as estimates come in.
  Audit();
  ShowCounts();
  ShowProgress();
  // The list, long for a large vault, is filled once the window has shown;
  // so is a failure to read the marks told.
  auto fill = +[](gpointer self) -> gboolean {
    auto* form = static_cast<THealthReport*>(self);
    form->fill_idle_ = 0;
    ui::RunGuarded(form->gtk_window(), [form] {
      form->FillList();
      if (!form->marks_error_.empty()) ui::ShowError(form->gtk_window(), form->marks_error_);
      form->marks_error_.clear();
    });
    return G_SOURCE_REMOVE;
  };
  // Low priority lets the window draw first. The source id is kept so that closing before it runs
  // removes it instead of calling a freed object.
  fill_idle_ = g_idle_add_full(G_PRIORITY_LOW, fill, this, nullptr);
}

THealthReport::~THealthReport() {
  // Either pending source would otherwise fire later with a dangling `this`.
  if (follow_timer_ != 0) g_source_remove(follow_timer_);
  if (fill_idle_ != 0) g_source_remove(fill_idle_);
}

void THealthReport::ReadMarks(const VaultStore& store) {
  // Everything starts unmarked, so a failed read leaves every entry counted.
  marked_.assign(entries_.size(), false);
  // Storing marks forgets those of entries not in the list: a list a failed
  // load left would make them all go.
  marks_read_only_ = store.read_only() || store.list_from_failed_load();
  marks_path_ = AppPaths().review_marks_file(store.login_user());
  try {
    // If the read fails, marks_ is reset, which makes marks_changeable() false. The message is
    // kept and shown by the idle fill, once the window is on screen.
    marks_.emplace(marks_path_, store.credentials());
    marked_ = marks_->MarkedRows(entries_);
  } catch (const fileio::FileError& error) {
    marks_.reset();
    marks_error_ = "No se pudieron leer las marcas «No revisar» de " + ui::ShownText(marks_path_) +
                   ":\n" + error.what() +
                   "\nEl informe cuenta todas las entradas y no permite marcar ninguna.";
  }
}

void THealthReport::FollowBackgroundEstimates() {
  // A run that is already going, for example one started from the main window, is only followed,
  // not started again.
  if (!known_estimates_.BackgroundRunning()) known_estimates_.StartBackground(entries_);
  // follow_timer_ is zeroed when the tick stops, so the destructor will not remove a source that
  // GLib has already dropped.
  auto tick = +[](gpointer self) -> gboolean {
    auto* form = static_cast<THealthReport*>(self);
    bool more = false;
    ui::RunGuarded(form->gtk_window(), [form, &more] { more = form->TakeNewEstimates(); });
    if (!more) form->follow_timer_ = 0;
    return more ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  };
  follow_timer_ = g_timeout_add(kFollowMs, tick, this);
}

bool THealthReport::TakeNewEstimates() {
  // The old count shows whether this look brought anything new.
  const std::size_t before = unknown_;
  unknown_ = known_estimates_.LookUp(digests_, estimates_, known_);
  // Rows are still missing but no run is going, so they will never arrive by polling.
  if (unknown_ > 0 && !known_estimates_.BackgroundRunning()) {
    // The background run ended short (no thread, no memory): the rest now.
    estimates_ = known_estimates_.EstimateAll(entries_);
    std::fill(known_.begin(), known_.end(), 1);
    unknown_ = 0;
  }
  // With nothing new, there is no re-audit; only the progress bar is refreshed.
  if (unknown_ != before) {
    Audit();
    ShowCounts();
    // The counts follow every look; the list, costly to fill, now and then
    // and when all is estimated.
    const bool list_stale = g_get_monotonic_time() - listed_at_ > kRelistUs;
    if (fill_idle_ == 0 && (unknown_ == 0 || list_stale)) FillList();
  }
  ShowProgress();
  return unknown_ > 0;
}

void THealthReport::Audit() {
  // The whole report is rebuilt from every row, and rows still on the placeholder count as not
  // weak.
  report_ = AuditEntries(entries_, estimates_, today_, marked_);
}

void THealthReport::ShowProgress() {
  // The empty check also keeps the division below from dividing by zero.
  if (unknown_ == 0 || entries_.empty()) {
    gtk_widget_hide(progress);
    return;
  }
  // For example, 10 entries with 4 unknown give made = 6, fraction 0.6 and "6 de 10".
  const std::size_t made = entries_.size() - unknown_;
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress),
                                static_cast<double>(made) / static_cast<double>(entries_.size()));
  const std::string text = "Estimando la fuerza de las contraseñas: " + GroupedCount(made) +
                           " de " + GroupedCount(entries_.size());
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(progress), text.c_str());
  ui::SetAccessibleName(progress, text.c_str());
  gtk_widget_show(progress);
}

void THealthReport::BuildWindow() {
  gtk_widget_set_name(window_, "HealthReport");
  gtk_window_set_title(gtk_window(), "Informe de seguridad");
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_default_size(gtk_window(), kWindowWidth, kWindowHeight);
  GtkWidget* column = gtk_vbox_new(FALSE, 8);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  gtk_container_add(GTK_CONTAINER(window_), column);

  label_summary = NewLabel("", 0x1F3A5F, 14, true);
  gtk_box_pack_start(GTK_BOX(column), label_summary, FALSE, FALSE, 0);
  progress = gtk_progress_bar_new();
  // With no_show_all, the show_all at the end leaves these hidden; ShowProgress and ShowCounts
  // decide when they appear.
  gtk_widget_set_no_show_all(progress, TRUE);
  gtk_box_pack_start(GTK_BOX(column), progress, FALSE, FALSE, 0);
  chart = gtk_drawing_area_new();
  // The height is fixed for the chart's rows, and the width follows the window.
  gtk_widget_set_size_request(chart, -1, HealthChartHeight());
  ui::SetAccessibleName(chart, "Gráfico de problemas");
  gtk_box_pack_start(GTK_BOX(column), chart, FALSE, FALSE, 0);
  label_all_good = NewLabel("", 0x2E7D32, 14, true);
  gtk_label_set_line_wrap(GTK_LABEL(label_all_good), TRUE);
  gtk_widget_set_no_show_all(label_all_good, TRUE);
  gtk_box_pack_start(GTK_BOX(column), label_all_good, FALSE, FALSE, 0);
  // The list is the only child that grows, so it takes all extra height.
  list_scroll = ui::NewScrolledFrame(BuildList());
  gtk_box_pack_start(GTK_BOX(column), list_scroll, TRUE, TRUE, 0);
  // One line at most, so that a group of thousands moves nothing; the whole
  // line is its tooltip and accessible name.
  label_group = NewLabel(kNoGroupText, 0x303030, 12, false);
  gtk_label_set_ellipsize(GTK_LABEL(label_group), PANGO_ELLIPSIZE_END);
  gtk_box_pack_start(GTK_BOX(column), label_group, FALSE, FALSE, 0);
  label_hint = NewLabel(
      "Pulse un título para ordenar por esa columna. Doble clic en una fila para editar la "
      "entrada. Una entrada marcada «No revisar» sigue en la lista pero no cuenta.",
      0x505050, 12, false);
  gtk_label_set_line_wrap(GTK_LABEL(label_hint), TRUE);
  // This width request also sets the narrowest the window can be.
  gtk_widget_set_size_request(label_hint, kHintWidth, -1);
  gtk_box_pack_start(GTK_BOX(column), label_hint, FALSE, FALSE, 0);
  // Packing at the end keeps the buttons at the bottom edge, below everything packed from the
  // start.
  gtk_box_pack_end(GTK_BOX(column), BuildButtons(), FALSE, FALSE, 0);
  ui::PressOnEscape(gtk_window(), button_close);
  gtk_widget_show_all(column);
}

GtkWidget* THealthReport::BuildList() {
  // The types follow the Column enumeration in order: both indexes are ints, the texts are
  // strings, and the mark is a boolean.
  rows_ = gtk_list_store_new(kModelColumns, G_TYPE_INT, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                             G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_INT);
  list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(rows_));
  // From here on the view holds the only reference; FillList takes its own while it detaches the
  // store.
  g_object_unref(rows_);  // the view holds it now
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(list), FALSE);
  ui::SetAccessibleName(list, "Entradas con problemas");
  list_columns[0] = AddTextColumn(list, "SERVICIO WEB", kService, 150, 0);
  list_columns[1] = AddTextColumn(list, "USUARIO", kUser, 130, 1);
  list_columns[2] = AddTextColumn(list, "PROBLEMAS", kProblems, 400, 2, /*expand=*/true);
  list_columns[3] = AddTextColumn(list, "GRUPO", kGroup, 70, 3);
  // NO REVISAR is built from a bare column so that it can hold a toggle renderer instead of text.
  list_columns[4] = NewColumn(list, "NO REVISAR", 96, 4);
  GtkCellRenderer* check = gtk_cell_renderer_toggle_new();
  // This is decided once, at build time: marks that could not be read, or a store that writes
  // nothing, leave the box inert for the life of the window.
  g_object_set(check, "activatable", marks_changeable() ? TRUE : FALSE, nullptr);
  gtk_tree_view_column_pack_start(list_columns[4], check, TRUE);
  gtk_tree_view_column_add_attribute(list_columns[4], check, "active", kMarked);
  auto on_toggled = +[](GtkCellRendererToggle*, gchar* path, gpointer self) {
    auto* form = static_cast<THealthReport*>(self);
    GtkTreePath* tree_path = gtk_tree_path_new_from_string(path);
    // The store is flat, so the path's first index is the row as shown. A path that fails to parse
    // becomes -1, which EntryAt rejects.
    const int report_row = tree_path != nullptr ? gtk_tree_path_get_indices(tree_path)[0] : -1;
    if (tree_path != nullptr) gtk_tree_path_free(tree_path);
    ui::RunGuarded(form->gtk_window(), [form, report_row] { form->listMarkToggled(report_row); });
  };
  g_signal_connect(check, "toggled", G_CALLBACK(on_toggled), this);
  // Every column has a fixed width and every row one line: the view measures
  // one row instead of 100,000.
  gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(list), TRUE);
  return list;
}

GtkWidget* THealthReport::BuildButtons() {
  GtkWidget* buttons = gtk_hbox_new(FALSE, 8);
  button_mark = gtk_button_new_with_label("No revisar");
  ui::SetAccessibleName(button_mark, "No revisar");
  // The button stays insensitive until listSelectionChanged sees a selected row.
  gtk_widget_set_sensitive(button_mark, FALSE);
  gtk_box_pack_start(GTK_BOX(buttons), button_mark, FALSE, FALSE, 0);
  button_close = gtk_button_new_with_label("Cerrar");
  ui::SetAccessibleName(button_close, "Cerrar");
  gtk_widget_set_size_request(button_close, 96, -1);
  gtk_box_pack_end(GTK_BOX(buttons), button_close, FALSE, FALSE, 0);
  return buttons;
}

void THealthReport::ConnectHandlers() {
  OnClicked<&THealthReport::button_closeClick>(button_close, this);
  OnClicked<&THealthReport::button_markClick>(button_mark, this);
  // Closing the frame goes the same way as pressing Cerrar.
  OnDeleteEvent<&THealthReport::button_closeClick>(window_, this);
  // A fresh cairo context is made for each expose and destroyed afterwards. Returning FALSE lets
  // other handlers run too. The chart always draws the current report_.
  auto on_expose = +[](GtkWidget* drawn, GdkEventExpose*, gpointer self) -> gboolean {
    auto* form = static_cast<THealthReport*>(self);
    GtkAllocation area;
    gtk_widget_get_allocation(drawn, &area);
    cairo_t* cr = gdk_cairo_create(gtk_widget_get_window(drawn));
    ui::RunGuarded(form->gtk_window(), [&] { DrawHealthChart(cr, drawn, area, form->report_); });
    cairo_destroy(cr);
    return FALSE;
  };
  g_signal_connect(chart, "expose-event", G_CALLBACK(on_expose), this);
  ConnectList();
}

void THealthReport::ConnectList() {
  auto on_activated = +[](GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer self) {
    auto* form = static_cast<THealthReport*>(self);
    // The row as shown, which EntryAt turns back into an entry of entries_.
    const int report_row = gtk_tree_path_get_indices(path)[0];
    ui::RunGuarded(form->gtk_window(), [form, report_row] { form->listRowActivated(report_row); });
  };
  g_signal_connect(list, "row-activated", G_CALLBACK(on_activated), this);
  auto on_header = +[](GtkTreeViewColumn* column, gpointer self) {
    auto* form = static_cast<THealthReport*>(self);
    // The place stored by NewColumn, so one handler serves all five headers.
    const int place = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(column), kColumnKey));
    ui::RunGuarded(form->gtk_window(), [form, place] { form->listHeaderClicked(place); });
  };
  for (GtkTreeViewColumn* column : list_columns) {
    g_signal_connect(column, "clicked", G_CALLBACK(on_header), this);
  }
  // A selection change refreshes the group line and the mark button.
  OnSignal<&THealthReport::listSelectionChanged>(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)),
                                                 "changed", this);
}

void THealthReport::Refresh(std::size_t changed) {
  // The edited entry is estimated and digested again, synchronously, because its password may have
  // changed.
  estimates_[changed] = known_estimates_.Estimate(entries_.entry(changed));
  digests_[changed] = known_estimates_.DigestOf(entries_.entry(changed));
  // unknown_ drops only if this row was still waiting, so the count stays equal to the number of
  // zeros in known_.
  if (!known_[changed]) --unknown_;
  known_[changed] = 1;
  // An edited entry has another digest: its mark, if it had one, is gone,
  // and the file forgets it too.
  const bool was_marked = marked_[changed];
  // The mark is looked up again under the edited entry, because the entry itself changed.
  marked_[changed] = marks_.has_value() && marks_->IsMarked(entries_.entry(changed));
  // The file is written only when a mark was lost and marks can be written, so that it no longer
  // keeps the old one.
  if (was_marked && !marked_[changed] && marks_changeable()) StoreMarks();
  Audit();
  // The list is refilled in full, since the edit may move the row or change its problems.
  ShowReport();
  ShowProgress();
}

void THealthReport::ShowReport() {
  ShowCounts();
  FillList();
}

void THealthReport::ShowCounts() {
  SetLabel(label_summary, Summary(report_));
  // Screen readers get the chart as a sentence, while queue_draw has expose redraw it from the new
  // report_.
  atk_object_set_description(gtk_widget_get_accessible(chart),
                             HealthChartDescription(report_).c_str());
  gtk_widget_queue_draw(chart);
  // These two are judged separately: the all-good line by with_problems, and the list with its
  // controls by whether findings has anything to show.
  const bool all_good = report_.with_problems == 0;
  const bool listed = !report_.findings.empty();
  SetLabel(label_all_good, AllGoodText(report_));
  gtk_widget_set_visible(label_all_good, all_good ? TRUE : FALSE);
  gtk_widget_set_visible(list_scroll, listed ? TRUE : FALSE);
  gtk_widget_set_visible(label_group, listed ? TRUE : FALSE);
  gtk_widget_set_visible(label_hint, listed ? TRUE : FALSE);
  gtk_widget_set_visible(button_mark, listed ? TRUE : FALSE);
}

void THealthReport::FillList() {
  listed_at_ = g_get_monotonic_time();
  // The selection is remembered by entry, not by row, because the refill may put that entry
  // anywhere.
  const std::optional<std::size_t> selected = SelectedEntry();
  // A negative column means no header was chosen, so the list falls back to sorting by service.
  const AuditColumn column = sort_.column < 0 ? AuditColumn::kService
                                              : kColumns.at(static_cast<std::size_t>(sort_.column));
  // `order` holds places in report_.findings, in the order to be shown.
  const std::vector<std::size_t> order = SortedFindings(entries_, report_, column, sort_.direction);
  // Filled away from the view: a view told of each row separately takes
  // seconds for 100,000 of them.
  g_object_ref(rows_);
  gtk_tree_view_set_model(GTK_TREE_VIEW(list), nullptr);
  gtk_list_store_clear(rows_);
  for (const std::size_t place : order) {
    const AuditFinding& finding = report_.findings[place];
    const TData& entry = entries_.entry(finding.index);
    // The group number is shown one-based, while kGroupIndex keeps the zero-based place, with -1
    // for none. For example, reused_group 0 shows "1".
    const std::string group = finding.reused() ? GroupedCount(finding.reused_group + 1) : "";
    const gint group_index = finding.reused() ? static_cast<gint>(finding.reused_group) : -1;
    // Position -1 appends the row, and the final -1 ends the column and value pairs.
    gtk_list_store_insert_with_values(rows_, nullptr, -1, kIndex, static_cast<gint>(finding.index),
                                      kService, CellText(entry.servicio).c_str(), kUser,
                                      CellText(entry.usuario).c_str(), kProblems,
                                      ProblemWords(finding).c_str(), kGroup, group.c_str(), kMarked,
                                      finding.marked ? TRUE : FALSE, kGroupIndex, group_index, -1);
  }
  gtk_tree_view_set_model(GTK_TREE_VIEW(list), GTK_TREE_MODEL(rows_));
  // This drops the extra ref taken above; the view owns the store again.
  g_object_unref(rows_);
  // A new model takes the arrows off the headers.
  ShowSortArrows();
  // If the entry is no longer listed, SelectEntry finds nothing and the selection stays empty.
  if (selected) SelectEntry(*selected);
  // Called directly so the group line and button match the new rows even if no "changed" signal
  // fires.
  listSelectionChanged();
}

void THealthReport::listHeaderClicked(int column) {
  // NextSortOnClick decides what follows the current choice for this column, and the list is then
  // refilled in that order.
  sort_ = NextSortOnClick(sort_, column);
  FillList();
}

void THealthReport::ShowSortArrows() {
  for (int k = 0; k < kColumnCount; ++k) {
    // The arrow shows only on the sorted column, and not when the direction is kStored. The order
    // is set on every column, but it shows only where the arrow does.
    const bool sorted = k == sort_.column && sort_.direction != SortDirection::kStored;
    GtkTreeViewColumn* column = list_columns.at(static_cast<std::size_t>(k));
    gtk_tree_view_column_set_sort_indicator(column, sorted ? TRUE : FALSE);
    gtk_tree_view_column_set_sort_order(column, sort_.direction == SortDirection::kDescending
                                                    ? GTK_SORT_DESCENDING
                                                    : GTK_SORT_ASCENDING);
  }
}

std::optional<std::size_t> THealthReport::EntryAt(int report_row) const {
  GtkTreeIter iter;
  if (report_row < 0 ||
      !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(rows_), &iter, nullptr, report_row)) {
    return std::nullopt;
  }
  gint index = -1;
  gtk_tree_model_get(GTK_TREE_MODEL(rows_), &iter, kIndex, &index, -1);
  // The stored index is checked against entries_ as well, before anyone uses it to index the
  // per-row arrays.
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return std::nullopt;
  return static_cast<std::size_t>(index);
}

std::optional<std::size_t> THealthReport::SelectedEntry() const {
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), &model,
                                       &iter) ||
      model == nullptr) {
    return std::nullopt;
  }
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  // Like EntryAt's input, this is the row as shown in the flat store.
  const int report_row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return EntryAt(report_row);
}

void THealthReport::SelectEntry(std::size_t row) {
  GtkTreeModel* model = GTK_TREE_MODEL(rows_);
  GtkTreeIter iter;
  // This is a linear search by entry index. set_cursor both selects the row and scrolls to it.
  for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter)) {
    gint index = -1;
    gtk_tree_model_get(model, &iter, kIndex, &index, -1);
    if (index != static_cast<gint>(row)) continue;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(list), path, nullptr, FALSE);
    gtk_tree_path_free(path);
    return;
  }
}

void THealthReport::listSelectionChanged() {
  ShowSelectedGroup();
  const std::optional<std::size_t> row = SelectedEntry();
  // The mark is read from marked_, which SetMarked updates, rather than from the model's column.
  const bool marked = row.has_value() && marked_[*row];
  const char* text = marked ? "Revisar de nuevo" : "No revisar";
  gtk_button_set_label(GTK_BUTTON(button_mark), text);
  ui::SetAccessibleName(button_mark, text);
  // Marking needs both a selected row and marks that can be changed.
  gtk_widget_set_sensitive(button_mark, row.has_value() && marks_changeable() ? TRUE : FALSE);
}

void THealthReport::ShowSelectedGroup() {
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  gint group = -1;
  if (gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), &model,
                                      &iter) &&
      model != nullptr) {
    gtk_tree_model_get(model, &iter, kGroupIndex, &group, -1);
  }
  // The index is checked against the current report_, which Audit can renew without the list being
  // refilled.
  const bool in_group =
      group >= 0 && static_cast<std::size_t>(group) < report_.reused_groups.size();
  const std::string text =
      in_group ? GroupText(entries_, report_.reused_groups[static_cast<std::size_t>(group)],
                           static_cast<std::size_t>(group))
               : kNoGroupText;
  SetLabel(label_group, text);
  // The tooltip holds the whole line, which the ellipsized label may cut short.
  gtk_widget_set_tooltip_text(label_group, text.c_str());
}

void THealthReport::listMarkToggled(int report_row) {
  const std::optional<std::size_t> row = EntryAt(report_row);
  // Both callers check marks_changeable() first, so SetMarked can rely on marks_ holding a value.
  if (row && marks_changeable()) SetMarked(*row, !marked_[*row]);
}

void THealthReport::button_markClick() {
  const std::optional<std::size_t> row = SelectedEntry();
  if (row && marks_changeable()) SetMarked(*row, !marked_[*row]);
}

void THealthReport::SetMarked(std::size_t row, bool marked) {
  const TData& entry = entries_.entry(row);
  // The mark changes in memory first; if it cannot be stored, it is set back, so marks_ matches
  // the file and marked_ stays as it was.
  marks_->SetMarked(entry, marked);
  if (!StoreMarks()) {
    marks_->SetMarked(entry, !marked);
    return;
  }
  marked_[row] = marked;
  Audit();
  ShowCounts();
  // The row stays where it is, even in a list sorted by its mark, so that a
  // click does not send it away; the order follows at the next sort.
  GtkTreeModel* model = GTK_TREE_MODEL(rows_);
  GtkTreeIter iter;
  // Only this row's check box is updated in place, found by a linear search on its entry index.
  for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter)) {
    gint index = -1;
    gtk_tree_model_get(model, &iter, kIndex, &index, -1);
    if (index == static_cast<gint>(row)) {
      gtk_list_store_set(rows_, &iter, kMarked, marked ? TRUE : FALSE, -1);
      break;
    }
  }
  // Updates the button's label to the opposite of the new mark.
  listSelectionChanged();
}

bool THealthReport::StoreMarks() {
  try {
    // Writes the marks as they stand against entries_; a FileError is shown to the user and
    // reported as false.
    marks_->Store(entries_);
    return true;
  } catch (const fileio::FileError& error) {
    ui::ShowError(gtk_window(), "No se pudieron guardar las marcas «No revisar» en " +
                                    ui::ShownText(marks_path_) + ":\n" + error.what());
    return false;
  }
}

void THealthReport::listRowActivated(int report_row) {
  // The entry the list shows there: the counts may have moved on since the
  // list was filled.
  const std::optional<std::size_t> row = EntryAt(report_row);
  // edit_ may be empty. The row is refreshed only when the edit reports a change.
  if (row && edit_ && edit_(*row, *this)) Refresh(*row);
}

}  // namespace pivra
