#include "ui/startup.h"

#include <memory>
#include <utility>

#include "ui/app_state.h"
#include "ui/application.h"
#include "ui/login_window.h"
#include "ui/main_window.h"
#include "ui/new_user_window.h"
#include "ui/program_identity.h"
#include "ui/secret_clipboard.h"
#include "ui/widgets.h"

namespace pivra {
namespace {

struct StartupWindows {
  std::unique_ptr<TForm1> login;
  std::unique_ptr<TForm2> main;
  std::unique_ptr<TForm3> new_user;
};
StartupWindows windows;

}  // namespace

void CreateWindows() {
  windows.login = std::make_unique<TForm1>();
  Form1 = windows.login.get();
  // The first main window is never shown: each login makes a fresh one.
  windows.main = std::make_unique<TForm2>();
  Form2 = windows.main.get();
  windows.new_user = std::make_unique<TForm3>();
  Form3 = windows.new_user.get();

  TForm1::Reports login;
  login.logged_in = [](VaultStore store, UserLock lock) {
    LoginHandOver(std::move(store), std::move(lock));
  };
  login.new_user_wanted = [] { Form3->ShowNewUser(); };
  Form1->SetReports(std::move(login));
  TForm3::Reports new_user;
  new_user.created = [] {
    Form1->Show();
    Form1->LoadUserList();
    ui::ClearEntry(Form1->ed_password);
  };
  new_user.closed = [] {
    Form1->Show();
    gtk_window_deiconify(Form1->gtk_window());
  };
  Form3->SetReports(std::move(new_user));
}

TForm2& HandOverToMainWindow(VaultStore store, UserLock lock) {
  Form1->Hide();
  TForm2* main = Form1->Keep("Form2", std::make_unique<TForm2>(std::move(store), std::move(lock)));
  Form2 = main;
  // Closing the main window ends the run: the login window goes last.
  main->OnClosed([] {
    if (Form1 != nullptr) Form1->Close();
  });
  return *main;
}

void LoginHandOver(VaultStore store, UserLock lock) {
  HandOverToMainWindow(std::move(store), std::move(lock)).ShowModal();
}

void DestroyWindows() {
  windows.new_user.reset();
  windows.main.reset();
  windows.login.reset();  // with the windows it owns
  Form1 = nullptr;
  Form2 = nullptr;
  Form3 = nullptr;
}

void RunApplication() {
  if (ui::ApplicationTerminated()) return;
  Form1->Show();
  ui::RunLoopUntil([] { return false; });
  // A password copied to the clipboard does not outlive the program.
  ui::ClearCopiedSecret();
}

int RunPivra(const std::string& executable_folder) {
  SetExecutableFolder(executable_folder);
  ui::UseProgramIcon();
  CreateWindows();
  RunApplication();
  DestroyWindows();  // the login's store wipes the password as it goes
  return 0;
}

}  // namespace pivra
