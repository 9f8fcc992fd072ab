// The login window (Form1): the first window and the application's main one.
// It lists the users, takes the master password and hands over to the main
// window; closing it ends the program.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accounts/account_store.h"
#include "accounts/user_lock.h"
#include "ui/kit/form.h"
#include "ui/kit/widgets.h"
#include "vault/vault_store.h"

namespace pivra {

class TForm1 : public TForm {
 public:
  TForm1();  // builds the window and runs FormCreate

  // Controls, named as in the window's design.
  GtkWidget* Panel1;
  GtkWidget* Image1;
  GtkWidget* SpeedButton2;
  GtkWidget* Label1;
  GtkWidget* VST_login;         // the GtkTreeView
  GtkWidget* VST_login_scroll;  // its scrolled frame
  GtkWidget* Label2;
  GtkWidget* ed_password;
  GtkWidget* button_entrar;
  GtkWidget* button_cerrar;
  // Over the empty list while there is no user: how to create one.
  GtkWidget* no_users_hint;  // an event box, above the list's own window
  GtkWidget* no_users_label;

  // What the window reports; start-up decides what comes next.
  struct Reports {
    // The password was right and the user's lock is taken: the session
    // (store and lock) moves to whoever goes on with it.
    std::function<void(VaultStore store, UserLock lock)> logged_in;
    // The new-user button: this window is hidden by then.
    std::function<void()> new_user_wanted;
  };
  void SetReports(Reports reports) { reports_ = std::move(reports); }

  void Show();
  // Closing the login window ends the application.
  void Close();

  void LoadUserList();
  void CheckLogin();
  // The first selected row's record, or (after the please-select message and
  // with the password field emptied) nothing.
  std::optional<TLogin> GetSelectedUser();

  const std::vector<TLogin>& rows() const { return rows_; }

  // Handlers.
  void FormCreate();
  void button_entrarClick() { CheckLogin(); }
  void button_cerrarClick() { Close(); }
  void SpeedButton2Click();
  bool ed_passwordKeyPress(const GdkEventKey& key);
  bool VST_loginButtonPress(const GdkEventButton& button);

 private:
  void BuildWindow();
  void BuildHeader(GtkWidget* fixed);
  void BuildUserList();
  void BuildNoUsersHint(GtkWidget* fixed);
  void BuildPasswordRow(GtkWidget* fixed);
  void BuildButtons(GtkWidget* fixed);
  void ConnectHandlers();
  void SelectFirstRow();
  // What row `index` of the list shows.
  std::string_view VST_loginGetText(std::size_t index) const;
  GdkPixbuf* VST_loginGetImageIndex(std::size_t index) const;

  Reports reports_;
  std::vector<TLogin> rows_;
  GtkListStore* store_ = nullptr;  // one int column: the index into rows_
  std::vector<ui::PixbufPtr> ImageList1_login;
  ui::PixbufPtr logo_;
  ui::PixbufPtr new_user_picture_;
  ui::PixbufPtr enter_picture_;
  ui::PixbufPtr close_picture_;
};

}  // namespace pivra
