// A logged-in main window over the test vault, for the main-window,
// commands and details tests.
#pragma once

#include <string>
#include <vector>

#include "ui/main_window/main_window.h"
#include "ui_harness.h"
#include "vault/web_services.h"

namespace pivra::test {

// The rows of tests/fixtures/main_window_vault.datc (made by
// tools/make_main_window_vault.py), by servicio.
inline const std::vector<std::string> kFixtureServices = {"Gmail", "Facebook", "www.misitio.pe",
                                                          "Paypal", "Wifi"};
inline constexpr const char* kFixturePassword = "clave";

class RecordingOpener : public AddressOpener {
 public:
  void Open(const std::string& address) override { opened.push_back(address); }
  std::vector<std::string> opened;
};

class MainWindowTest : public UiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // User "ana" whose vault is the fixture (unless `with_vault` is false), and
  // a main window created as the login does, shown and activated once.
  TForm2& OpenMainWindow(const std::string& typed_password = kFixturePassword,
                         bool with_vault = true);
  // The same with a vault that holds `list` (stored by the program's own writer).
  TForm2& OpenMainWindowWith(const EntryList& list);
  void CreateMainWindow(const std::string& typed_password);
  // What the desktop does when the window gets or loses the focus.
  void Activate(GtkWidget* window);
  void Deactivate(GtkWidget* window);

  std::string VaultFile() const { return UserFolder("ana") + "/vst.datc"; }
  std::string BackupFile() const { return UserFolder("ana") + "/bak/vst.datc"; }

  // The servicio of each row the list shows, in order.
  std::vector<std::string> ShownServices();
  // The servicio of each selected row, hidden ones included.
  std::vector<std::string> SelectedServices();
  // Selects exactly these rows (by list index) as Ctrl-clicks would.
  void SelectRows(const std::vector<int>& rows);
  // Puts the keyboard cursor on a shown row (it selects it, as a click does).
  void FocusRow(int position);
  void TypeFilter(const std::string& text);
  // Real mouse clicks on the row shown at `position` (scrolled into view first).
  void ClickRow(int position, guint button = 1, guint state = 0);
  void DoubleClickRow(int position);
  std::string CountText();

  TForm2* main_ = nullptr;
  RecordingOpener opener_;
};

// The rows of a vault file as the program's own reader sees them.
std::vector<std::string> ServicesInVault(const std::string& path, const std::string& password);

}  // namespace pivra::test
