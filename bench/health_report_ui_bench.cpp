// Times the real security report window over 100,000 made-up entries under a
// virtual X display, from the call that opens it to its first paint: cold
// (every estimate made then) and after the background run that the main
// window starts when it loads a vault.
//
//   xvfb-run -a build/bin/health_report_ui_bench [entries]
//
// The last line sums up:
//   report_cold_ms=N report_after_loading_ms=N background_ms=N
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "health_entries.h"
#include "passwords/password_estimates.h"
#include "ui/dialogs/health_report_window.h"

namespace {

constexpr pivra::CivilDate kToday{2026, 12, 14};

double NowMs() {
  return static_cast<double>(g_get_monotonic_time()) / 1000.0;
}

class Owner : public pivra::TForm {};

struct Opening {
  Owner* owner;
  double painted_ms = 0;
};

// Runs from the report's own modal loop: once everything waiting (the
// window's mapping and paint included) is done, the time is taken and the
// report closed.
gboolean CloseWhenPainted(gpointer data) {
  auto* opening = static_cast<Opening*>(data);
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending()) gtk_main_iteration();
  gdk_window_process_all_updates();
  opening->painted_ms = NowMs();
  // The report is the modal window that is shown now.
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    auto* report =
        dynamic_cast<pivra::THealthReport*>(pivra::TForm::FromWindow(GTK_WIDGET(w->data)));
    if (report != nullptr && report->Visible())
      gtk_button_clicked(GTK_BUTTON(report->button_close));
  }
  g_list_free(windows);
  return G_SOURCE_REMOVE;
}

double OpenReport(Owner& owner, const pivra::EntryList& list, pivra::PasswordEstimates& estimates) {
  Opening opening{&owner};
  g_idle_add(CloseWhenPainted, &opening);
  const double start = NowMs();
  pivra::ShowHealthReport(owner, list, estimates, kToday, {});
  return opening.painted_ms - start;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const pivra::EntryList list = bench::MakeHealthList(rows);
  Owner owner;
  gtk_widget_show(owner.window());

  pivra::PasswordEstimates cold;
  const double cold_ms = OpenReport(owner, list, cold);

  pivra::PasswordEstimates loaded;
  const double start = NowMs();
  loaded.StartBackground(list);
  loaded.WaitForBackground();
  const double background_ms = NowMs() - start;
  const double warm_ms = OpenReport(owner, list, loaded);

  std::printf("entries=%d\nreport_cold_ms=%.0f report_after_loading_ms=%.0f background_ms=%.0f\n",
              rows, cold_ms, warm_ms, background_ms);
  return 0;
}
