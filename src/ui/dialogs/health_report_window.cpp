#include "ui/dialogs/health_report_window.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ui/kit/picture_canvas.h"
#include "ui/kit/widgets.h"

namespace pivra {
namespace {

enum Column { kIndex, kService, kUser, kProblems, kColumns };

constexpr int kChartWidth = 640;
constexpr int kChartRowHeight = 24;
constexpr int kChartLabelWidth = 96;
constexpr int kChartCountWidth = 110;
constexpr std::uint32_t kTrackColour = 0xE3E3E3;
constexpr std::size_t kCellTextBytes = 8192;
// How often the window looks at what the background run has estimated.
constexpr guint kFollowMs = 300;
// How often, at most, the list is filled anew while estimates come.
constexpr gint64 kRelistUs = gint64{3} * G_USEC_PER_SEC;
// What a row not estimated yet counts as meanwhile: not weak (its real
// estimate may still make it so).
constexpr double kNotYetEstimated = 100.0;

struct ChartRow {
  const char* label;
  std::size_t count;
  std::uint32_t colour;
};

std::vector<ChartRow> ChartRows(const AuditReport& report) {
  return {{"Vacías", report.empty, 0x7B1FA2},
          {"Débiles", report.weak, 0xD32F2F},
          {"Repetidas", report.reused, 0xEF6C00},
          {"Antiguas", report.old, 0x1565C0}};
}

// A cell shows the start of a text, as the main list does: laying out a
// text of megabytes would freeze the window.
std::string CellText(const std::string& text) {
  return ui::ShownText(ui::LeadingText(text, kCellTextBytes));
}

std::string OutOf(std::size_t count, std::size_t total) {
  return std::to_string(count) + " de " + std::to_string(total);
}

void DrawText(cairo_t* cr, PangoLayout* layout, const std::string& text, double x, double y,
              double height) {
  pango_layout_set_text(layout, text.c_str(), -1);
  int width = 0, text_height = 0;
  pango_layout_get_pixel_size(layout, &width, &text_height);
  cairo_move_to(cr, x, y + (height - text_height) / 2);
  pango_cairo_show_layout(cr, layout);
}

// "Vacías: 1 de 11. Débiles: ..." for screen readers.
std::string ChartDescription(const AuditReport& report) {
  std::string out;
  for (const ChartRow& row : ChartRows(report)) {
    out += std::string(out.empty() ? "" : " ") + row.label + ": " + OutOf(row.count, report.total) +
           ".";
  }
  return out;
}

std::string Summary(const AuditReport& report) {
  return "Entradas revisadas: " + std::to_string(report.total) +
         "    Con algún problema: " + std::to_string(report.findings.size());
}

GtkWidget* NewLabel(const char* text, std::uint32_t rgb, int pixels, bool bold) {
  GtkWidget* label = gtk_label_new(text);
  ui::SetFontPixels(label, pixels, bold);
  ui::SetForeground(label, ui::ColorFromRgb(rgb));
  gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
  ui::SetAccessibleName(label, text);
  return label;
}

GtkTreeViewColumn* AddTextColumn(GtkWidget* tree, const char* caption, int column, int width,
                                 bool expand = false) {
  GtkCellRenderer* cell = gtk_cell_renderer_text_new();
  g_object_set(cell, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  GtkTreeViewColumn* view_column =
      gtk_tree_view_column_new_with_attributes(caption, cell, "text", column, nullptr);
  gtk_tree_view_column_set_resizable(view_column, TRUE);
  gtk_tree_view_column_set_sizing(view_column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(view_column, width);
  gtk_tree_view_column_set_expand(view_column, expand ? TRUE : FALSE);
  gtk_tree_view_append_column(GTK_TREE_VIEW(tree), view_column);
  return view_column;
}

// A watch pointer over a window while it lives.
class BusyPointer {
 public:
  explicit BusyPointer(GtkWidget* window) : window_(gtk_widget_get_window(window)) {
    if (window_ == nullptr) return;
    GdkCursor* watch = gdk_cursor_new(GDK_WATCH);
    gdk_window_set_cursor(window_, watch);
    gdk_cursor_unref(watch);
    gdk_flush();
  }
  ~BusyPointer() {
    if (window_ != nullptr) gdk_window_set_cursor(window_, nullptr);
  }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  GdkWindow* window_;
};

}  // namespace

void ShowHealthReport(TForm& owner, const EntryList& entries, PasswordEstimates& estimates,
                      const CivilDate& today, EditEntryAt edit) {
  std::unique_ptr<THealthReport> fresh;
  {
    // Estimating a large vault takes a moment.
    BusyPointer busy(owner.window());
    fresh = std::make_unique<THealthReport>(entries, estimates, today, std::move(edit));
  }
  // The previous report of this owner goes now; this one stays until the next.
  owner.Adopt(std::move(fresh)).ShowModal(owner);
}

THealthReport::THealthReport(const EntryList& entries, PasswordEstimates& estimates,
                             const CivilDate& today, EditEntryAt edit)
    : entries_(entries),
      known_estimates_(estimates),
      today_(today),
      edit_(std::move(edit)),
      digests_(estimates.DigestsOf(entries)) {
  BuildWindow();
  ConnectHandlers();
  // What the background run has made so far is shown at once; the rest follows.
  estimates_.assign(entries_.size(), kNotYetEstimated);
  unknown_ = known_estimates_.LookUp(digests_, estimates_, known_);
  if (unknown_ > 0) FollowBackgroundEstimates();
  report_ = AuditEntries(entries_, estimates_, today_);
  ShowCounts();
  ShowProgress();
  // The list, long for a large vault, is filled once the window has shown.
  auto fill = +[](gpointer self) -> gboolean {
    auto* form = static_cast<THealthReport*>(self);
    form->fill_idle_ = 0;
    ui::RunGuarded(form->gtk_window(), [form] { form->FillList(); });
    return G_SOURCE_REMOVE;
  };
  fill_idle_ = g_idle_add_full(G_PRIORITY_LOW, fill, this, nullptr);
}

THealthReport::~THealthReport() {
  if (follow_timer_ != 0) g_source_remove(follow_timer_);
  if (fill_idle_ != 0) g_source_remove(fill_idle_);
}

void THealthReport::FollowBackgroundEstimates() {
  if (!known_estimates_.BackgroundRunning()) known_estimates_.StartBackground(entries_);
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
  const std::size_t before = unknown_;
  unknown_ = known_estimates_.LookUp(digests_, estimates_, known_);
  if (unknown_ > 0 && !known_estimates_.BackgroundRunning()) {
    // The background run ended short (no thread, no memory): the rest now.
    estimates_ = known_estimates_.EstimateAll(entries_);
    std::fill(known_.begin(), known_.end(), 1);
    unknown_ = 0;
  }
  if (unknown_ != before) {
    report_ = AuditEntries(entries_, estimates_, today_);
    ShowCounts();
    // The counts follow every look; the list, costly to fill, now and then
    // and when all is estimated.
    const bool list_stale = g_get_monotonic_time() - listed_at_ > kRelistUs;
    if (fill_idle_ == 0 && (unknown_ == 0 || list_stale)) FillList();
  }
  ShowProgress();
  return unknown_ > 0;
}

void THealthReport::ShowProgress() {
  if (unknown_ == 0 || entries_.empty()) {
    gtk_widget_hide(progress);
    return;
  }
  const std::size_t made = entries_.size() - unknown_;
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress),
                                static_cast<double>(made) / static_cast<double>(entries_.size()));
  const std::string text = "Estimando la fuerza de las contraseñas: " + std::to_string(made) +
                           " de " + std::to_string(entries_.size());
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(progress), text.c_str());
  ui::SetAccessibleName(progress, text.c_str());
  gtk_widget_show(progress);
}

void THealthReport::BuildWindow() {
  gtk_widget_set_name(window_, "HealthReport");
  gtk_window_set_title(gtk_window(), "Informe de seguridad");
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_default_size(gtk_window(), kChartWidth + 24, 480);
  GtkWidget* column = gtk_vbox_new(FALSE, 8);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  gtk_container_add(GTK_CONTAINER(window_), column);

  label_summary = NewLabel("", 0x1F3A5F, 14, true);
  gtk_box_pack_start(GTK_BOX(column), label_summary, FALSE, FALSE, 0);
  progress = gtk_progress_bar_new();
  gtk_widget_set_no_show_all(progress, TRUE);
  gtk_box_pack_start(GTK_BOX(column), progress, FALSE, FALSE, 0);
  chart = gtk_drawing_area_new();
  gtk_widget_set_size_request(chart, kChartWidth, kChartRowHeight * 4 + 8);
  ui::SetAccessibleName(chart, "Gráfico de problemas");
  gtk_box_pack_start(GTK_BOX(column), chart, FALSE, FALSE, 0);
  label_all_good =
      NewLabel("Ninguna contraseña vacía, débil, repetida ni antigua.", 0x2E7D32, 14, true);
  gtk_widget_set_no_show_all(label_all_good, TRUE);
  gtk_box_pack_start(GTK_BOX(column), label_all_good, FALSE, FALSE, 0);
  list_scroll = ui::NewScrolledFrame(BuildList());
  gtk_box_pack_start(GTK_BOX(column), list_scroll, TRUE, TRUE, 0);
  label_hint = NewLabel("Doble clic en una fila para editar la entrada.", 0x505050, 12, false);
  gtk_box_pack_start(GTK_BOX(column), label_hint, FALSE, FALSE, 0);

  GtkWidget* buttons = gtk_hbutton_box_new();
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
  button_close = gtk_button_new_with_label("Cerrar");
  ui::SetAccessibleName(button_close, "Cerrar");
  gtk_box_pack_start(GTK_BOX(buttons), button_close, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(column), buttons, FALSE, FALSE, 0);
  ui::PressOnEscape(gtk_window(), button_close);
  gtk_widget_show_all(column);
}

GtkWidget* THealthReport::BuildList() {
  rows_ = gtk_list_store_new(kColumns, G_TYPE_INT, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
  list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(rows_));
  g_object_unref(rows_);  // the view holds it now
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(list), FALSE);
  ui::SetAccessibleName(list, "Entradas con problemas");
  AddTextColumn(list, "SERVICIO WEB", kService, 160);
  AddTextColumn(list, "USUARIO", kUser, 130);
  AddTextColumn(list, "PROBLEMAS", kProblems, 330, /*expand=*/true);
  // Every column has a fixed width and every row one line: the view measures
  // one row instead of 100,000.
  gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(list), TRUE);
  return list;
}

void THealthReport::ConnectHandlers() {
  OnClicked<&THealthReport::button_closeClick>(button_close, this);
  OnDeleteEvent<&THealthReport::button_closeClick>(window_, this);
  auto on_expose = +[](GtkWidget* drawn, GdkEventExpose*, gpointer self) -> gboolean {
    auto* form = static_cast<THealthReport*>(self);
    GtkAllocation area;
    gtk_widget_get_allocation(drawn, &area);
    cairo_t* cr = gdk_cairo_create(gtk_widget_get_window(drawn));
    ui::RunGuarded(form->gtk_window(), [&] { form->DrawChart(cr, area); });
    cairo_destroy(cr);
    return FALSE;
  };
  g_signal_connect(chart, "expose-event", G_CALLBACK(on_expose), this);
  auto on_activated = +[](GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer self) {
    auto* form = static_cast<THealthReport*>(self);
    const int report_row = gtk_tree_path_get_indices(path)[0];
    ui::RunGuarded(form->gtk_window(), [form, report_row] { form->listRowActivated(report_row); });
  };
  g_signal_connect(list, "row-activated", G_CALLBACK(on_activated), this);
}

void THealthReport::Refresh(std::size_t changed) {
  estimates_[changed] = known_estimates_.Estimate(entries_.entry(changed));
  digests_[changed] = known_estimates_.DigestOf(entries_.entry(changed));
  if (!known_[changed]) --unknown_;
  known_[changed] = 1;
  report_ = AuditEntries(entries_, estimates_, today_);
  ShowReport();
  ShowProgress();
}

void THealthReport::ShowReport() {
  ShowCounts();
  FillList();
}

void THealthReport::ShowCounts() {
  gtk_label_set_text(GTK_LABEL(label_summary), Summary(report_).c_str());
  ui::SetAccessibleName(label_summary, Summary(report_).c_str());
  atk_object_set_description(gtk_widget_get_accessible(chart), ChartDescription(report_).c_str());
  gtk_widget_queue_draw(chart);
  const bool all_good = report_.findings.empty();
  gtk_widget_set_visible(label_all_good, all_good ? TRUE : FALSE);
  gtk_widget_set_visible(label_hint, all_good ? FALSE : TRUE);
  gtk_widget_set_visible(list_scroll, all_good ? FALSE : TRUE);
}

void THealthReport::FillList() {
  listed_at_ = g_get_monotonic_time();
  // Filled away from the view: a view told of each row separately takes
  // seconds for 100,000 of them.
  g_object_ref(rows_);
  gtk_tree_view_set_model(GTK_TREE_VIEW(list), nullptr);
  gtk_list_store_clear(rows_);
  for (const AuditFinding& finding : report_.findings) {
    const TData& entry = entries_.entry(finding.index);
    gtk_list_store_insert_with_values(rows_, nullptr, -1, kIndex, static_cast<gint>(finding.index),
                                      kService, CellText(entry.servicio).c_str(), kUser,
                                      CellText(entry.usuario).c_str(), kProblems,
                                      ProblemWords(finding).c_str(), -1);
  }
  gtk_tree_view_set_model(GTK_TREE_VIEW(list), GTK_TREE_MODEL(rows_));
  g_object_unref(rows_);
}

void THealthReport::listRowActivated(int report_row) {
  // The entry the list shows there: the counts may have moved on since the
  // list was filled.
  GtkTreeIter iter;
  if (report_row < 0 ||
      !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(rows_), &iter, nullptr, report_row)) {
    return;
  }
  gint index = -1;
  gtk_tree_model_get(GTK_TREE_MODEL(rows_), &iter, kIndex, &index, -1);
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
  const auto row = static_cast<std::size_t>(index);
  if (edit_ && edit_(row, *this)) Refresh(row);
}

// One row per problem: its name, a bar of its share of all entries, "k de N".
void THealthReport::DrawChart(cairo_t* cr, const GtkAllocation& area) const {
  // A drawing area has its own window: it draws from its own corner.
  cairo_translate(cr, 0, 4);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_copy(gtk_widget_get_style(chart)->font_desc);
  pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // The counts' column is as wide as its widest text, so that "k de N" shows
  // every digit at any size; the bars take what is left.
  const std::vector<ChartRow> rows = ChartRows(report_);
  int count_width = kChartCountWidth;
  for (const ChartRow& row : rows) {
    pango_layout_set_text(layout, OutOf(row.count, report_.total).c_str(), -1);
    int text_width = 0;
    pango_layout_get_pixel_size(layout, &text_width, nullptr);
    count_width = std::max(count_width, text_width + 14);
  }
  const double track = std::max(20, area.width - kChartLabelWidth - count_width);
  double y = 0;
  for (const ChartRow& row : rows) {
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
    DrawText(cr, layout, row.label, 0, y, kChartRowHeight);
    ui::SetSourceRgb(cr, kTrackColour);
    cairo_rectangle(cr, kChartLabelWidth, y + 5, track, kChartRowHeight - 10);
    cairo_fill(cr);
    if (report_.total != 0 && row.count != 0) {
      const double share = static_cast<double>(row.count) / static_cast<double>(report_.total);
      ui::SetSourceRgb(cr, row.colour);
      // At least two pixels, so that one entry in 100,000 still shows.
      cairo_rectangle(cr, kChartLabelWidth, y + 5, std::max(2.0, share * track),
                      kChartRowHeight - 10);
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
    DrawText(cr, layout, OutOf(row.count, report_.total), kChartLabelWidth + track + 10, y,
             kChartRowHeight);
    y += kChartRowHeight;
  }
  g_object_unref(layout);
}

}  // namespace pivra
