#include "ui/login_handover.h"

#include <memory>

#include "ui/app_state.h"
#include "ui/login_window.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

namespace pivra {

void LoginHandOver(const Secret& typed_password, const std::string& user_name) {
  Form1->Hide();
  Form2 = Form1->Keep("Form2", std::make_unique<TForm2>());
  login_user = user_name;
  const Paths& paths = AppPaths();
  vault_file = paths.vault_file(login_user);
  vault_plain_file = paths.vault_plain_file(login_user);
  backup_vault_file = paths.backup_vault_file(login_user);
  backup_plain_file = paths.backup_plain_file(login_user);
  master_password = typed_password;
  // The login window is hidden for good: its field need not hold the password
  // any longer (GTK wipes the text's memory).
  ui::ClearEntry(Form1->ed_password);
  Form2->ShowModal();
}

}  // namespace pivra
