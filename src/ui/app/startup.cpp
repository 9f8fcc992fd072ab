#include "ui/app/startup.h"

#include <memory>
#include <utility>

#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/app/program_identity.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/kit/widgets.h"
#include "ui/main_window/main_window.h"
#include "ui/windows/login_window.h"
#include "ui/windows/new_user_window.h"

namespace pivra {
namespace {

struct StartupWindows {
  std::unique_ptr<TForm1> login;
  std::unique_ptr<TForm3> new_user;
  std::unique_ptr<TForm2> main;  // from the login on
};
StartupWindows windows;

}  // namespace

void CreateWindows() {
  windows.login = std::make_unique<TForm1>();
  Form1 = windows.login.get();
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
  // A login made earlier in this run gives way to this one.
  std::unique_ptr<TForm2> earlier = std::move(windows.main);
  windows.main = std::make_unique<TForm2>(std::move(store), std::move(lock));
  earlier.reset();
  TForm2* main = windows.main.get();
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
  windows.main.reset();  // with the windows it opened
  windows.new_user.reset();
  windows.login.reset();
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
