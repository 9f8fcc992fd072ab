#include "ui/dialogs/health_report_chart.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/grouped_count.h"
#include "ui/kit/picture_canvas.h"

namespace pivra {
namespace {

constexpr int kRowHeight = 24;
constexpr int kMargin = 4;  // above the first row and below the last
constexpr int kMinLabelWidth = 96;
constexpr int kMinCountWidth = 110;
constexpr int kGap = 10;  // between a bar and its count, and before a bar
constexpr std::uint32_t kTrackColour = 0xE3E3E3;

struct ChartRow {
  const char* label;
  std::size_t count;
  std::uint32_t colour;
};

std::vector<ChartRow> ChartRows(const AuditReport& report) {
  return {{"Vacías", report.empty, 0x7B1FA2},
          {"Débiles", report.weak, 0xD32F2F},
          {"Repetidas", report.reused, 0xEF6C00},
          {"Antiguas", report.old, 0x1565C0},
          {"Fecha ilegible", report.unreadable_date, 0x5D4037}};
}

std::string OutOf(std::size_t count, std::size_t total) {
  return GroupedCount(count) + " de " + GroupedCount(total);
}

int TextWidth(PangoLayout* layout, const std::string& text) {
  pango_layout_set_text(layout, text.c_str(), -1);
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  return width;
}

void DrawText(cairo_t* cr, PangoLayout* layout, const std::string& text, double x, double y) {
  pango_layout_set_text(layout, text.c_str(), -1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
  cairo_move_to(cr, x, y + (kRowHeight - height) / 2.0);
  pango_cairo_show_layout(cr, layout);
}

PangoLayout* ChartLayout(cairo_t* cr, GtkWidget* chart) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_copy(gtk_widget_get_style(chart)->font_desc);
  pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  return layout;
}

}  // namespace

int HealthChartHeight() {
  return kRowHeight * static_cast<int>(ChartRows(AuditReport{}).size()) + 2 * kMargin;
}

std::string HealthChartDescription(const AuditReport& report) {
  std::string out;
  for (const ChartRow& row : ChartRows(report)) {
    out += std::string(out.empty() ? "" : " ") + row.label + ": " + OutOf(row.count, report.total) +
           ".";
  }
  return out;
}

void DrawHealthChart(cairo_t* cr, GtkWidget* chart, const GtkAllocation& area,
                     const AuditReport& report) {
  // A drawing area has its own window: it draws from its own corner.
  cairo_translate(cr, 0, kMargin);
  PangoLayout* layout = ChartLayout(cr, chart);
  // The names' and the counts' columns are as wide as their widest texts, so
  // that every word and digit shows at any font size; the bars take the rest.
  const std::vector<ChartRow> rows = ChartRows(report);
  int label_width = kMinLabelWidth;
  int count_width = kMinCountWidth;
  for (const ChartRow& row : rows) {
    label_width = std::max(label_width, TextWidth(layout, row.label) + kGap);
    count_width = std::max(count_width, TextWidth(layout, OutOf(row.count, report.total)) + kGap);
  }
  const double track = std::max(20, area.width - label_width - count_width);
  double y = 0;
  for (const ChartRow& row : rows) {
    DrawText(cr, layout, row.label, 0, y);
    ui::SetSourceRgb(cr, kTrackColour);
    cairo_rectangle(cr, label_width, y + 5, track, kRowHeight - 10);
    cairo_fill(cr);
    if (report.total != 0 && row.count != 0) {
      const double share = static_cast<double>(row.count) / static_cast<double>(report.total);
      ui::SetSourceRgb(cr, row.colour);
      // At least two pixels, so that one entry in 100,000 still shows.
      cairo_rectangle(cr, label_width, y + 5, std::max(2.0, share * track), kRowHeight - 10);
      cairo_fill(cr);
    }
    DrawText(cr, layout, OutOf(row.count, report.total), label_width + track + kGap, y);
    y += kRowHeight;
  }
  g_object_unref(layout);
}

}  // namespace pivra
