// "Bloquear" and Ctrl+L: the list is stored and wiped, the other windows of
// the session close, the user's lock is released and a lock window takes the
// main window's place; the right password brings the main window back as it
// was, loaded afresh from disk.
#include <gdk/gdkkeysyms.h>

#include <string>
#include <vector>

#include "accounts/user_lock.h"
#include "main_window_fixture.h"
#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/kit/widgets.h"
#include "ui/windows/details_window.h"
#include "ui/windows/lock_window.h"

namespace pivra::test {
namespace {

class LockTest : public MainWindowTest {
 protected:
  void TypeAndUnlock(TForm2& w, const std::string& password) {
    gtk_entry_set_text(GTK_ENTRY(w.lock_window()->ed_password), password.c_str());
    gtk_button_clicked(GTK_BUTTON(w.lock_window()->button_desbloquear));
    DrainEvents();
  }
};

TEST_F(LockTest, CtrlLLocksAndTheRightPasswordBringsTheWindowBackAsItWas) {
  TForm2& w = OpenMainWindow();
  TypeFilter("a");
  const std::vector<std::string> shown = ShownServices();
  SelectRows({1});
  const std::vector<std::string> selected = SelectedServices();
  ASSERT_FALSE(selected.empty());
  w.FillDetailsWindow(w.entries().entry(0));
  ASSERT_NE(FindWindow<TForm4>("Form4"), nullptr);
  // Changed while open: locking stores it as closing would.
  TData added;
  added.servicio = "Steam";
  w.entries().Append(added);

  SendKey(w.window(), GDK_KEY_l, GDK_CONTROL_MASK);
  ASSERT_TRUE(w.locked());
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(FindWindow<TForm4>("Form4"), nullptr);
  EXPECT_TRUE(w.entries().empty());
  EXPECT_FALSE(w.holds_user_lock());
  EXPECT_TRUE(w.store().master_password().empty());
  std::vector<std::string> stored = kFixtureServices;
  stored.push_back("Steam");
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), stored);
  // Another program may take the user meanwhile.
  LockAttempt other = TakeUserLock(AppPaths(), "ana");
  EXPECT_EQ(other.outcome, LockAttempt::Outcome::kTaken);
  other.lock.Release();
  TLockWindow* lock = w.lock_window();
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->Visible());
  EXPECT_STREQ(ui::AccessibleName(lock->button_desbloquear), "Desbloquear");
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(lock->ed_password)));

  responder_.Script(GTK_RESPONSE_OK);
  TypeAndUnlock(w, "otra");
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].text, "la clave NO es correcta");
  EXPECT_TRUE(w.locked());
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(lock->ed_password)), "");

  TypeAndUnlock(w, kFixturePassword);
  EXPECT_FALSE(w.locked());
  EXPECT_TRUE(w.Visible());
  EXPECT_FALSE(lock->Visible());
  EXPECT_TRUE(w.holds_user_lock());
  EXPECT_EQ(w.entries().size(), kFixtureServices.size() + 1);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w.ed_filter)), "a");
  EXPECT_EQ(SelectedServices(), selected);
  EXPECT_EQ(responder_.boxes.size(), 1u);
}

TEST_F(LockTest, TheMenuItemLocksAndClosingTheLockWindowEndsTheProgram) {
  TForm2& w = OpenMainWindow();
  EXPECT_STREQ(ui::AccessibleName(w.lock_item), "Bloquear");
  gtk_menu_item_activate(GTK_MENU_ITEM(w.lock_item));
  ASSERT_TRUE(w.locked());
  SendDeleteEvent(w.lock_window()->window());
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), kFixtureServices);
}

}  // namespace
}  // namespace pivra::test
