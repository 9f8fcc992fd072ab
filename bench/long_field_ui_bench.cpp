// Times the real main window over a vault in which one entry has a field of
// 10 MB, under a virtual X display: from the first activation to the list's
// first paint, and from moving the focus onto that entry to the next paint.
//
//   xvfb-run -a build/bin/long_field_ui_bench [field [megabytes]]
//
// `field` is the TData field index of the long text (default 2, usuario; 6
// is comentarios, which the comments panel shows). The last line sums up:
//   first_paint_ms=N focus_ms=N peak_rss_mb=N
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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
constexpr std::size_t kRows = 100;
constexpr std::size_t kLongRow = 3;

double NowMs() {
  return static_cast<double>(g_get_monotonic_time()) / 1000.0;
}

long PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

std::string MakeFolder() {
  char pattern[] = "/tmp/pivra-long-field-bench-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) std::exit(1);
  return std::string(made) + "/";
}

// Short entries, one of them with a long text in `field` (words and spaces,
// no line breaks, as a pasted blob would be).
void WriteVault(const pivra::Paths& paths, int field, std::size_t bytes) {
  pivra::EntryList list;
  for (std::size_t i = 0; i < kRows; ++i) {
    pivra::TData d;
    d.servicio = "Gmail";
    d.usuario = "usuario" + std::to_string(i);
    d.email = "correo" + std::to_string(i) + "@ejemplo.pe";
    d.password = "clave-" + std::to_string(i);
    d.creado = "01/02/2024";
    d.imagen = 2;
    if (i == kLongRow) {
      std::string& text = pivra::TextField(d, field);
      text.clear();
      while (text.size() < bytes) text += "palabra ";
      text.resize(bytes);
    }
    list.Append(std::move(d));
  }
  const pivra::SecretBytes plain = pivra::WriteVaultStream(list);
  const pivra::SecretBytes encrypted = pivra::EncryptVault(plain, kPassword);
  pivra::fileio::WriteFileAtomic(paths.vault_file("ana"), encrypted.data(), encrypted.size(), 0600);
}

int paints = 0;
gboolean CountPaint(GtkWidget*, GdkEventExpose*, gpointer) {
  ++paints;
  return FALSE;
}

void RunUntilPainted(int paints_before) {
  while (paints == paints_before) gtk_main_iteration_do(TRUE);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int field = argc > 1 ? std::atoi(argv[1]) : 2;
  const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10;
  const std::string folder = MakeFolder();
  const pivra::Paths paths(folder);
  pivra::fileio::MakeDirectories(paths.users_folder());
  if (!pivra::CreateUser(paths, "ana", kPassword, kPassword).created()) return 1;
  // Written by a child process, so that the peak memory below is the window's.
  const pid_t writer = fork();
  if (writer == 0) {
    WriteVault(paths, field, megabytes * 1024 * 1024);
    _exit(0);
  }
  int status = 0;
  if (writer < 0 || waitpid(writer, &status, 0) != writer || status != 0) return 1;

  pivra::SetExecutableFolder(folder);
  pivra::CreateWindows();
  pivra::Form1->Hide();
  auto window = std::make_unique<TForm2>(pivra::VaultStore(pivra::AppPaths(), "ana", kPassword),
                                         pivra::UserLock());
  g_signal_connect(window->VST, "expose-event", G_CALLBACK(CountPaint), nullptr);
  // The pointer away from the window, so that no activation comes before the timed one.
  gtk_window_move(window->gtk_window(), 0, 0);
  gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(),
                           gdk_screen_get_width(gdk_screen_get_default()) - 1,
                           gdk_screen_get_height(gdk_screen_get_default()) - 1);
  gtk_widget_show(window->window());
  RunUntilPainted(0);
  std::printf("field=%d megabytes=%zu rss_before_load_mb=%ld\n", field, megabytes, PeakRssMb());

  int before = paints;
  double start = NowMs();
  window->FormActivate();
  RunUntilPainted(before);
  const double first_paint = NowMs() - start;
  std::printf("rows=%zu first_paint_ms=%.1f\n", window->entries().size(), first_paint);

  // The focus onto the long entry: its row is selected and redrawn, and the
  // comments panel takes its comentarios.
  before = paints;
  start = NowMs();
  GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(kLongRow), -1);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(window->VST), path, nullptr, FALSE);
  gtk_tree_path_free(path);
  RunUntilPainted(before);
  const double focus = NowMs() - start;
  std::printf("first_paint_ms=%.1f focus_ms=%.1f peak_rss_mb=%ld\n", first_paint, focus,
              PeakRssMb());
  window.reset();
  pivra::DestroyWindows();
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
