/*
 * Builds a logged-in main window for the UI tests and gives them helpers that read and drive its
 * list. OpenMainWindow and OpenMainWindowWith register user "ana" and write a vault file, either
 * the stored fixture or a list encrypted by the program's own writer. They then create the window
 * through HandOverToMainWindow, show it and send a synthetic focus-in, which is when the window
 * loads the vault. The view helpers map each shown tree row back to its stored entry, so they
 * report what the user sees, while SelectedServices reads the stored selection flags. SetUp
 * installs a recording address opener, and TearDown removes it.
 */
#include "main_window_fixture.h"

#include <sys/stat.h>

#include <memory>
#include <span>

#include "common/file_io.h"
#include "ui/app/app_state.h"
#include "ui/app/startup.h"
#include "ui/kit/browser_opener.h"
#include "ui/windows/login_window.h"
#include "vault/vault_cipher.h"
#include "vault/vault_stream.h"

namespace pivra::test {
namespace {

// Sends a focus change the way the desktop would, so the window's activation handlers run. The
// GdkWindow is referenced first because gdk_event_free releases one reference to the event's
// window.
void SendFocusChange(GtkWidget* window, bool in) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = in;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace

void MainWindowTest::SetUp() {
  UiTest::SetUp();
  // Commands that open an address record it in opener_ instead of launching anything. TearDown
  // unsets it before the base class tears down.
  ui::SetAddressOpenerForTesting(&opener_);
}

void MainWindowTest::TearDown() {
  ui::SetAddressOpenerForTesting(nullptr);
  UiTest::TearDown();
}

void MainWindowTest::CreateMainWindow(const std::string& typed_password) {
  StartWindows();
  // LoginHandOver's steps, without its modal loop (and without the lock).
  main_ = &HandOverToMainWindow(VaultStore(AppPaths(), "ana", Secret(typed_password)), UserLock());
}

TForm2& MainWindowTest::OpenMainWindow(const std::string& typed_password, bool with_vault) {
  // The vault file must exist before the window is created, because the window reads it on the
  // activation sent below.
  AddUser("ana", kFixturePassword);
  if (with_vault) {
    WriteTestFile(VaultFile(), ReadTestFile(SourcePath("tests/fixtures/main_window_vault.datc")));
  }
  CreateMainWindow(typed_password);
  ShowAndWait(main_->window());
  Activate(main_->window());
  return *main_;
}

TForm2& MainWindowTest::OpenMainWindowWith(const EntryList& list) {
  AddUser("ana", kFixturePassword);
  // The list is encrypted with kFixturePassword, the same password the window is created with, so
  // the first activation reads it back.
  const SecretBytes encrypted = EncryptVault(WriteVaultStream(list), kFixturePassword);
  WriteTestFile(VaultFile(), std::string_view(reinterpret_cast<const char*>(encrypted.data()),
                                              encrypted.size()));
  CreateMainWindow(kFixturePassword);
  ShowAndWait(main_->window());
  Activate(main_->window());
  return *main_;
}

void MainWindowTest::Activate(GtkWidget* window) {
  SendFocusChange(window, true);
  DrainEvents(20);
}

void MainWindowTest::Deactivate(GtkWidget* window) {
  SendFocusChange(window, false);
  DrainEvents(20);
}

// Walks the view's model in display order, and EntryAt maps each iterator to its stored index. The
// result therefore follows sorting and filtering, while entries() stays in stored order. Every
// shown row is assumed to map to an entry.
std::vector<std::string> MainWindowTest::ShownServices() {
  std::vector<std::string> services;
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(main_->VST));
  GtkTreeIter iter;
  for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter)) {
    services.push_back(main_->entries().entry(*main_->list_view().EntryAt(&iter)).servicio);
  }
  return services;
}

// Goes through stored order rather than view order, so rows hidden by the filter still count when
// they are flagged selected.
std::vector<std::string> MainWindowTest::SelectedServices() {
  std::vector<std::string> services;
  const EntryList& list = main_->entries();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list.row(i).selected) services.push_back(list.entry(i).servicio);
  }
  return services;
}

void MainWindowTest::SelectRows(const std::vector<int>& rows) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(main_->VST));
  // Clears the selection first, so that exactly the listed rows end up selected.
  gtk_tree_selection_unselect_all(selection);
  for (int row : rows) {
    // Converts a stored index into its position in the view. A row the filter hides has no
    // position, and the ASSERT then returns from SelectRows early.
    const auto position = main_->list_view().VisiblePositionOf(static_cast<std::size_t>(row));
    ASSERT_TRUE(position.has_value()) << "row " << row << " is hidden";
    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(*position), -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  }
  DrainEvents();
}

void MainWindowTest::FocusRow(int position) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(position, -1);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(main_->VST), path, nullptr, FALSE);
  gtk_tree_path_free(path);
  DrainEvents();
}

void MainWindowTest::TypeFilter(const std::string& text) {
  gtk_entry_set_text(GTK_ENTRY(main_->ed_filter), text.c_str());
  DrainEvents();
}

namespace {

// The middle of the row shown at `position`, in the coordinates of the view's
// row area, once the row is scrolled into view.
GdkPoint RowMiddle(GtkWidget* view, int position) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(position, -1);
  // Scrolls the row in first so that its background area has real coordinates inside the visible
  // row area.
  gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view), path, nullptr, FALSE, 0, 0);
  DrainEvents();
  GdkRectangle cell;
  gtk_tree_view_get_background_area(GTK_TREE_VIEW(view), path, nullptr, &cell);
  gtk_tree_path_free(path);
  // x = 100 lies past the 30-pixel icon column and inside the 228-pixel SERVICIO WEB column as
  // first laid out. y is the middle of the row's background rectangle.
  return GdkPoint{100, cell.y + cell.height / 2};
}

}  // namespace

void MainWindowTest::ClickRow(int position, guint button, guint state) {
  const GdkPoint at = RowMiddle(main_->VST, position);
  // The click goes to the bin window, the row area whose coordinates RowMiddle returns. The
  // widget's own window would be offset by the 25-pixel header.
  SendClick(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(main_->VST)), at.x, at.y, button, state);
  DrainEvents();
}

void MainWindowTest::DoubleClickRow(int position) {
  const GdkPoint at = RowMiddle(main_->VST, position);
  SendDoubleClick(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(main_->VST)), at.x, at.y);
  DrainEvents();
}

std::string MainWindowTest::CountText() {
  return gtk_label_get_text(GTK_LABEL(main_->StaticText1_label));
}

// Decrypts and parses the file with the program's own reader, apart from any window. Tests can
// then check what was actually stored, in stored order.
std::vector<std::string> ServicesInVault(const std::string& path, const std::string& password) {
  const std::string bytes = ReadTestFile(path);
  const SecretBytes plain = DecryptVault(
      std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), password);
  EntryList list;
  ReadVaultStream(plain, list);
  std::vector<std::string> services;
  for (std::size_t i = 0; i < list.size(); ++i) services.push_back(list.entry(i).servicio);
  return services;
}

}  // namespace pivra::test
