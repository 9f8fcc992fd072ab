// Times the real main window with 100,000 entries under a virtual X display:
// from the first activation (vault read, decrypted and parsed) to the list's
// first paint, from a filter keystroke to the repainted list, and from a
// click on a column header to the list repainted in its new order.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-bench/bin/main_window_ui_bench [rows]
//
// The last line sums up: first_paint_ms=N load_ms=N keystroke_max_ms=N sort_max_ms=N
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "accounts/account_store.h"
#include "common/file_io.h"
#include "ui/app/app_state.h"
#include "ui/app/startup.h"
#include "ui/main_window/main_window.h"
#include "ui/windows/login_window.h"
#include "vault/vault_cipher.h"
#include "vault/vault_stream.h"

namespace {

using pivra::TForm2;

constexpr const char* kPassword = "clave de prueba";

double NowMs() {
  return static_cast<double>(g_get_monotonic_time()) / 1000.0;
}

std::string MakeFolder() {
  char pattern[] = "/tmp/pivra-ui-bench-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) std::exit(1);
  return std::string(made) + "/";
}

// Entries like a person's: catalogue services and typed sites, short texts.
void WriteVault(const pivra::Paths& paths, std::size_t rows) {
  const char* services[] = {"Gmail", "Facebook", "Paypal", "www.tienda-ejemplo.pe", "Steam"};
  pivra::EntryList list;
  list.Reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    pivra::TData d;
    d.servicio = services[i % 5];
    d.usuario = "usuario" + std::to_string(i);
    d.email = "correo" + std::to_string(i % 997) + "@ejemplo.pe";
    d.password = "clave-" + std::to_string(i * 7919 % 100003);
    char date[16];
    std::snprintf(date, sizeof date, "%02zu/%02zu/2024", 1 + i % 28, 1 + i % 12);
    d.creado = date;
    d.comentarios = i % 3 == 0 ? "renovar en marzo" : "";
    d.imagen = static_cast<int32_t>(i % 31);
    list.Append(std::move(d));
  }
  const pivra::SecretBytes plain = pivra::WriteVaultStream(list);
  const pivra::SecretBytes encrypted = pivra::EncryptVault(plain, kPassword);
  pivra::fileio::WriteFileAtomic(paths.vault_file("ana"), encrypted.data(), encrypted.size(), 0600);
}

// Counts the list's paints so that a step can wait for the next one (the
// paint is done when the event loop iteration that started it returns).
int paints = 0;
gboolean CountPaint(GtkWidget*, GdkEventExpose*, gpointer) {
  ++paints;
  return FALSE;
}

void RunUntilPainted(int paints_before) {
  while (paints == paints_before) gtk_main_iteration_do(TRUE);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Up to the end of the repaint it caused, if any (a keystroke that leaves
// the same rows shown repaints only the text field).
double TimeKeystroke(TForm2& window, const char* text) {
  const double start = NowMs();
  gtk_entry_set_text(GTK_ENTRY(window.ed_filter), text);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  return NowMs() - start;
}

double TimeHeaderClick(TForm2& window, int column) {
  const int paints_before = paints;
  const double start = NowMs();
  gtk_tree_view_column_clicked(window.VST_columns[static_cast<std::size_t>(column)]);
  RunUntilPainted(paints_before);
  return NowMs() - start;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const std::string folder = MakeFolder();
  const pivra::Paths paths(folder);
  pivra::fileio::MakeDirectories(paths.users_folder());
  if (!pivra::CreateUser(paths, "ana", kPassword, kPassword).created()) return 1;
  WriteVault(paths, rows);

  pivra::SetExecutableFolder(folder);
  pivra::CreateWindows();
  pivra::Form1->Hide();
  auto window = std::make_unique<TForm2>(pivra::VaultStore(pivra::AppPaths(), "ana", kPassword),
                                         pivra::UserLock());
  g_signal_connect(window->VST, "expose-event", G_CALLBACK(CountPaint), nullptr);
  // The pointer away from the window: with no window manager a window under
  // the pointer gets the focus, and that activation would load the vault
  // before the timed one.
  gtk_window_move(window->gtk_window(), 0, 0);
  gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(),
                           gdk_screen_get_width(gdk_screen_get_default()) - 1,
                           gdk_screen_get_height(gdk_screen_get_default()) - 1);
  gtk_widget_show(window->window());
  RunUntilPainted(0);  // the empty list, before any activation

  const int before = paints;
  const double start = NowMs();
  window->FormActivate();
  const double loaded = NowMs();
  RunUntilPainted(before);
  const double first_paint = NowMs() - start;
  std::printf("rows=%zu count=%s\n", window->entries().size(),
              gtk_label_get_text(GTK_LABEL(window->StaticText1_label)));
  std::printf("load_ms=%.1f first_paint_ms=%.1f\n", loaded - start, first_paint);

  double keystroke_max = 0;
  // Each row holds an "a", so the first keystroke leaves every row shown;
  // "zzz" to "" and "g" to "" rebuild the view with all 100,000 rows.
  for (const char* text :
       {"a", "g", "gm", "gmail", "usuario1", "usuario12345", "zzz", "", "g", ""}) {
    const int paints_before = paints;
    const double ms = TimeKeystroke(*window, text);
    keystroke_max = std::max(keystroke_max, ms);
    std::printf("keystroke \"%s\": %.1f ms, list repainted %s, shown %d\n", text, ms,
                paints > paints_before ? "yes" : "no",
                gtk_tree_model_iter_n_children(gtk_tree_view_get_model(GTK_TREE_VIEW(window->VST)),
                                               nullptr));
  }
  double sort_max = 0;
  // Service up, down, back to the stored order; user name up; e-mail up.
  for (const int column : {1, 1, 1, 2, 3}) {
    const double ms = TimeHeaderClick(*window, column);
    sort_max = std::max(sort_max, ms);
    std::printf("header click on column %d: %.1f ms\n", column, ms);
  }
  std::printf("first_paint_ms=%.1f load_ms=%.1f keystroke_max_ms=%.1f sort_max_ms=%.1f\n",
              first_paint, loaded - start, keystroke_max, sort_max);
  window.reset();
  pivra::DestroyWindows();
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
