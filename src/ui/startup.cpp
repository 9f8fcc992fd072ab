#include "ui/startup.h"

#include <memory>

#include "ui/app_state.h"
#include "ui/application.h"
#include "ui/login_window.h"
#include "ui/main_window.h"
#include "ui/new_user_window.h"
#include "ui/program_identity.h"
#include "ui/secret_clipboard.h"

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
  DestroyWindows();
  master_password.clear();
  return 0;
}

}  // namespace pivra
