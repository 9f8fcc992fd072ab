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
#include "ui/app/app_state.h"
#include "ui/dialogs/health_report_window.h"

namespace {

constexpr pivra::CivilDate kToday{2026, 12, 14};

double NowMs() {
  return static_cast<double>(g_get_monotonic_time()) / 1000.0;
}

class Owner : public pivra::TForm {};

struct Opening {
  Owner* owner;
  double painted_ms = 0;   // the report's first paint
  double complete_ms = 0;  // every estimate made and shown
};

// The report that is shown now.
pivra::THealthReport* ShownReport() {
  pivra::THealthReport* shown = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    auto* report =
        dynamic_cast<pivra::THealthReport*>(pivra::TForm::FromWindow(GTK_WIDGET(w->data)));
    if (report != nullptr && report->Visible()) shown = report;
  }
  g_list_free(windows);
  return shown;
}

// Polled from the report's modal loop: once its progress bar has gone, every
// estimate is shown; the time is taken and the report closed.
gboolean CloseWhenComplete(gpointer data) {
  auto* opening = static_cast<Opening*>(data);
  pivra::THealthReport* report = ShownReport();
  if (report != nullptr && gtk_widget_get_visible(report->progress)) return G_SOURCE_CONTINUE;
  gdk_window_process_all_updates();
  opening->complete_ms = NowMs();
  if (report != nullptr) gtk_button_clicked(GTK_BUTTON(report->button_close));
  return G_SOURCE_REMOVE;
}

// The first expose of any widget after the report's opening is its first
// paint: the owner was drawn before.
gboolean NoteFirstPaint(GSignalInvocationHint*, guint, const GValue*, gpointer data) {
  auto* opening = static_cast<Opening*>(data);
  if (opening->painted_ms == 0) opening->painted_ms = NowMs();
  return TRUE;  // stays until removed
}

// Runs from the report's own modal loop, then follows it until complete.
gboolean FollowReport(gpointer data) {
  g_timeout_add(5, CloseWhenComplete, data);
  return G_SOURCE_REMOVE;
}

struct Times {
  double first_paint_ms;
  double complete_ms;
};

Times OpenReport(Owner& owner, const pivra::EntryList& list, pivra::PasswordEstimates& estimates) {
  Opening opening{&owner};
  gdk_window_process_all_updates();  // the owner's own paint is done before
  const guint expose = g_signal_lookup("expose-event", GTK_TYPE_WIDGET);
  const gulong hook = g_signal_add_emission_hook(expose, 0, NoteFirstPaint, &opening, nullptr);
  g_idle_add(FollowReport, &opening);
  // The store only names the "No revisar" marks file, which no bench user has.
  const pivra::VaultStore store(pivra::AppPaths(), "bench", pivra::Secret("bench"));
  const double start = NowMs();
  pivra::ShowHealthReport(owner, list, estimates, kToday, store, {});
  g_signal_remove_emission_hook(expose, hook);
  return {opening.painted_ms - start, opening.complete_ms - start};
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const pivra::EntryList list = bench::MakeHealthList(rows);
  Owner owner;
  gtk_widget_show(owner.window());

  // Cold: nothing estimated before the report opens.
  pivra::PasswordEstimates cold;
  const Times cold_times = OpenReport(owner, list, cold);

  // Right after login: the background run has just started.
  pivra::PasswordEstimates after_login;
  after_login.StartBackground(list);
  const Times login_times = OpenReport(owner, list, after_login);

  // Warm: the background run has finished.
  pivra::PasswordEstimates loaded;
  const double start = NowMs();
  loaded.StartBackground(list);
  loaded.WaitForBackground();
  const double background_ms = NowMs() - start;
  const Times warm_times = OpenReport(owner, list, loaded);

  std::printf(
      "entries=%d\nreport_cold_first_paint_ms=%.0f report_cold_complete_ms=%.0f\n"
      "report_after_login_first_paint_ms=%.0f report_after_login_complete_ms=%.0f\n"
      "report_warm_first_paint_ms=%.0f report_warm_complete_ms=%.0f background_ms=%.0f\n",
      rows, cold_times.first_paint_ms, cold_times.complete_ms, login_times.first_paint_ms,
      login_times.complete_ms, warm_times.first_paint_ms, warm_times.complete_ms, background_ms);
  return 0;
}
