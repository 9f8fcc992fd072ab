// "Bloquear" and Ctrl+L: the list is stored and wiped, the other windows of
// the session close, the user's lock is released and a lock window takes the
// main window's place; the right password brings the main window back as it
// was, loaded afresh from disk.
#include <gdk/gdkkeysyms.h>

#include <sys/stat.h>
#include <algorithm>
#include <cctype>

#include <string>
#include <vector>

#include "accounts/session_settings.h"
#include "accounts/user_lock.h"
#include "common/file_io.h"
#include "main_window_fixture.h"
#include "private_session_bus.h"
#include "support/temp_dir.h"
#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/dialogs/add_entry_dialog.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/widgets.h"
#include "ui/main_window/auto_lock.h"
#include "ui/windows/details_window.h"
#include "ui/windows/lock_window.h"
#include "vault/conflict_copies.h"

namespace pivra::test {
namespace {

// A clock the test moves by hand.
class HandClock : public BootClock {
 public:
  std::chrono::milliseconds SinceBoot() override { return now; }
  std::chrono::milliseconds AwakeSinceBoot() override { return now; }
  std::chrono::milliseconds now{10'000'000};
};

// Answers every box as a person would with Yes, but first the automatic
// lock fires, as if the person had gone before answering.
class LockingResponder : public ui::BoxResponder {
 public:
  explicit LockingResponder(TForm2& w) : w_(w) {}
  ui::BoxReply Answer(const ui::BoxRecord& box) override {
    boxes.push_back(box);
    w_.LockAutomatically();
    return {GTK_RESPONSE_YES, {}};
  }
  std::vector<ui::BoxRecord> boxes;

 private:
  TForm2& w_;
};

class LockTest : public MainWindowTest {
 protected:
  void TearDown() override {
    ui::AutoLock::SetClockForTesting(nullptr);
    MainWindowTest::TearDown();
  }
  void TypeAndUnlock(TForm2& w, const std::string& password) {
    gtk_entry_set_text(GTK_ENTRY(w.lock_window()->ed_password), password.c_str());
    gtk_button_clicked(GTK_BUTTON(w.lock_window()->button_desbloquear));
    DrainEvents();
  }
};

TEST_F(LockTest, CtrlLLocksAndTheRightPasswordBringsTheWindowBackAsItWas) {
  TForm2& w = OpenMainWindow();
  TypeFilter("a");
  gtk_tree_view_column_clicked(w.VST_columns[1]);  // sorted by service
  DrainEvents();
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
  DrainEvents();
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
  // Still sorted, the row stored meanwhile in its place (these are all ASCII).
  std::vector<std::string> shown;
  for (std::string service : ShownServices()) {
    for (char& c : service) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    shown.push_back(service);
  }
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_NE(std::find(shown.begin(), shown.end(), "steam"), shown.end());
  EXPECT_TRUE(gtk_tree_view_column_get_sort_indicator(w.VST_columns[1]));
}

TEST_F(LockTest, TheMenuItemLocksAndClosingTheLockWindowEndsTheProgram) {
  TForm2& w = OpenMainWindow();
  EXPECT_STREQ(ui::AccessibleName(w.lock_item), "Bloquear");
  gtk_menu_item_activate(GTK_MENU_ITEM(w.lock_item));
  DrainEvents();
  ASSERT_TRUE(w.locked());
  SendDeleteEvent(w.lock_window()->window());
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), kFixtureServices);
}

// Whatever is open when the lock comes closes as its "Cancelar" or "No"
// would: a modal window with a modal dialog above it holding typed text, a
// question, the non-modal windows. Nothing they would have done is done.
TEST_F(LockTest, TheLockClosesEveryWindowAndBoxAsCancelWould) {
  TForm2& w = OpenMainWindow();
  w.FillDetailsWindow(w.entries().entry(0));
  // The add dialog, with text typed in it.
  bool add_seen = false;
  RunWhenShown("Form5", [&] {
    auto* add = FindWindow<TForm5>("Form5");
    gtk_entry_set_text(GTK_ENTRY(add->Edit_usuario), "escrito antes del bloqueo");
    add_seen = true;
    w.LockAutomatically();
  });
  w.AddEntry();
  EXPECT_TRUE(add_seen);
  DrainEvents();
  ASSERT_TRUE(w.locked());
  EXPECT_EQ(FindWindow<TForm4>("Form4"), nullptr);
  EXPECT_EQ(FindWindow<TForm>("Form5"), nullptr);
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), kFixtureServices);
  TypeAndUnlock(w, kFixturePassword);

  // The security report, the about window and a question asked from the list.
  RunWhenShown("HealthReport", [&] { w.LockAutomatically(); });
  w.OnSecurityReport();
  DrainEvents();
  ASSERT_TRUE(w.locked());
  EXPECT_EQ(FindWindow<TForm>("HealthReport"), nullptr);
  TypeAndUnlock(w, kFixturePassword);
  RunWhenShown("AboutWindow", [&] { w.LockAutomatically(); });
  w.MenuItem10Click();
  DrainEvents();
  ASSERT_TRUE(w.locked());
  EXPECT_EQ(FindWindow<TForm>("AboutWindow"), nullptr);
  TypeAndUnlock(w, kFixturePassword);

  LockingResponder locking(w);
  ui::SetBoxResponderForTesting(&locking);
  SelectRows({0});
  w.DeleteSelectedEntries();
  ui::SetBoxResponderForTesting(&responder_);
  ASSERT_EQ(locking.boxes.size(), 1u);
  DrainEvents();
  ASSERT_TRUE(w.locked());
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), kFixtureServices);
}

// An automatic lock asks nothing: a list opened from the backup, which
// closing would ask about, is kept as a conflict copy beside the vault, and
// the unlock offers to merge it back.
TEST_F(LockTest, AnAutomaticLockKeepsWhatNeedsAnAnswerAsAConflictCopy) {
  TForm2& w = OpenMainWindow();
  fileio::MakeDirectories(UserFolder("ana") + "/bak");
  test::WriteTestFile(BackupFile(), test::ReadTestFile(VaultFile()));
  responder_.Script(GTK_RESPONSE_YES);  // "Abrir desde Respaldo"
  w.MenuItem6Click();
  TData added;
  added.servicio = "Desde el respaldo";
  w.entries().Append(added);
  const std::size_t asked = responder_.boxes.size();
  const std::string before = test::ReadTestFile(VaultFile());

  w.LockAutomatically();
  DrainEvents();
  ASSERT_TRUE(w.locked());
  EXPECT_EQ(responder_.boxes.size(), asked);
  EXPECT_TRUE(test::ReadTestFile(VaultFile()) == before);
  ASSERT_EQ(ConflictCopiesIn(UserFolder("ana")).size(), 1u);

  responder_.Script(GTK_RESPONSE_YES);  // merge the copies
  TypeAndUnlock(w, kFixturePassword);
  ASSERT_FALSE(w.locked());
  EXPECT_EQ(responder_.boxes.size(), asked + 2);  // the merge question and its report
  bool there = false;
  for (std::size_t i = 0; i < w.entries().size(); ++i)
    there = there || w.entries().entry(i).servicio == "Desde el respaldo";
  EXPECT_TRUE(there);
  EXPECT_TRUE(ConflictCopiesIn(UserFolder("ana")).empty());
}

// The desktop's idle monitor on a bus of the test's own: a minute without
// input anywhere locks; input the desktop saw meanwhile keeps it open.
// The screen saver starting locks too.
TEST_F(LockTest, TheDesktopsIdleTimeAndScreenSaverLock) {
  PrivateSessionBus bus;
  if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
  bus.ServeIdleMonitor(0);
  HandClock clock;
  ui::AutoLock::SetClockForTesting(&clock);
  TForm2& w = OpenMainWindow();
  ASSERT_NE(w.auto_lock(), nullptr);
  SessionSettings settings;
  settings.minutes_idle = 1;
  w.auto_lock()->ApplySettings(settings);  // as "Preferencias…" does

  clock.now += std::chrono::seconds(30);
  bus.SetIdle(30'000);
  w.auto_lock()->CheckIdle();
  ASSERT_TRUE(WaitUntil([&] { return bus.idle_questions() >= 1; }));
  DrainEvents(50);
  EXPECT_FALSE(w.locked());
  // Typing elsewhere in the desktop: its idle time started again.
  clock.now += std::chrono::seconds(20);
  bus.SetIdle(2'000);
  w.auto_lock()->CheckIdle();
  ASSERT_TRUE(WaitUntil([&] { return bus.idle_questions() >= 2; }));
  DrainEvents(50);
  EXPECT_FALSE(w.locked());
  clock.now += std::chrono::seconds(61);
  bus.SetIdle(63'000);
  w.auto_lock()->CheckIdle();
  ASSERT_TRUE(WaitUntil([&] { return w.locked(); }));

  TypeAndUnlock(w, kFixturePassword);
  ASSERT_FALSE(w.locked());
  bus.EmitActiveChanged("org.freedesktop.ScreenSaver", true);
  EXPECT_TRUE(WaitUntil([&] { return w.locked(); }));
  TypeAndUnlock(w, kFixturePassword);
  ASSERT_FALSE(w.locked());
  bus.EmitActiveChanged("org.gnome.ScreenSaver", false);
  DrainEvents(100);
  EXPECT_FALSE(w.locked());
  bus.EmitActiveChanged("org.gnome.ScreenSaver", true);
  EXPECT_TRUE(WaitUntil([&] { return w.locked(); }));
}

// logind on a bus standing for the system's: while the session is open a
// sleep inhibitor is held; the session's Lock locks; before a sleep the list
// is stored, the session locked and the inhibitor let go.
TEST_F(LockTest, LogindsLockAndTheComingSleepLockAndLetTheSleepGoOn) {
  PrivateSessionBus system("DBUS_SYSTEM_BUS_ADDRESS");
  if (!system.running()) GTEST_SKIP() << "no dbus-daemon";
  system.ServeLogind();
  TForm2& w = OpenMainWindow();
  ASSERT_TRUE(WaitUntil([&] { return system.InhibitorHeld(); }));
  system.EmitSessionLock();
  ASSERT_TRUE(WaitUntil([&] { return w.locked(); }));
  EXPECT_FALSE(system.InhibitorHeld());
  TypeAndUnlock(w, kFixturePassword);
  ASSERT_FALSE(w.locked());
  ASSERT_TRUE(WaitUntil([&] { return system.InhibitorHeld(); }));
  EXPECT_EQ(system.inhibitions(), 2);

  TData added;
  added.servicio = "Antes de dormir";
  w.entries().Append(added);
  system.EmitPrepareForSleep(true);
  ASSERT_TRUE(WaitUntil([&] { return w.locked() && !system.InhibitorHeld(); }));
  std::vector<std::string> stored = kFixtureServices;
  stored.push_back("Antes de dormir");
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), stored);
  system.EmitPrepareForSleep(false);
  DrainEvents(50);
  EXPECT_EQ(system.inhibitions(), 2);  // locked: nothing to hold the sleep for
}

// Without any desktop service on a bus the X server's count is read (Xvfb
// has the extension): it tells of the time without input in real time, so
// a clock that jumps nine minutes twice while the X server saw a moment
// pass finds input within each stretch and does not lock, where the
// program's own view alone would. Nothing is said.
TEST_F(LockTest, WithoutADesktopBusTheXServersIdleTimeIsRead) {
  HandClock clock;
  ui::AutoLock::SetClockForTesting(&clock);
  TForm2& w = OpenMainWindow();
  ASSERT_NE(w.auto_lock(), nullptr);
  const std::size_t boxes = responder_.boxes.size();
  w.auto_lock()->CheckIdle();
  DrainEvents(200);
  for (int step = 0; step < 2; ++step) {
    clock.now += std::chrono::minutes(9);
    w.auto_lock()->CheckIdle();
    DrainEvents(200);
  }
  EXPECT_FALSE(w.locked());
  EXPECT_EQ(responder_.boxes.size(), boxes);
}

// The user's lock preferences: read when the list is first loaded (a value
// out of range gives its default and a notice), changed in "Preferencias…"
// and written to the user's own file, private to the user. Minimizing locks
// when the user asked for it.
TEST_F(LockTest, PreferencesAreReadChangedAndStoredAndMinimizingLocks) {
  AddUser("ana", kFixturePassword);
  test::WriteTestFile(VaultFile(),
                      test::ReadTestFile(SourcePath("tests/fixtures/main_window_vault.datc")));
  const std::string file = UserFolder("ana") + "/preferencias.ini";
  test::WriteTestFile(file, "[bloqueo]\nminutes_idle=99999\non_minimize=1\n");
  CreateMainWindow(kFixturePassword);
  ShowAndWait(main_->window());
  Activate(main_->window());
  TForm2& w = *main_;
  ASSERT_EQ(responder_.boxes.size(), 1u);  // the notice
  EXPECT_EQ(w.session_settings().minutes_idle, 10);
  EXPECT_TRUE(w.session_settings().on_minimize);

  GdkEvent* iconified = gdk_event_new(GDK_WINDOW_STATE);
  iconified->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w.window())));
  iconified->window_state.new_window_state = GDK_WINDOW_STATE_ICONIFIED;
  iconified->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
  gtk_main_do_event(iconified);
  gdk_event_free(iconified);
  DrainEvents();
  ASSERT_TRUE(w.locked());
  TypeAndUnlock(w, kFixturePassword);
  ASSERT_FALSE(w.locked());

  RunWhenShown("Preferencias", [] {
    auto* dialog = FindWindow<TPreferencesDialog>("Preferencias");
    EXPECT_STREQ(ui::AccessibleName(dialog->check_minimize), "Al minimizar la ventana");
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog->spin_minutes_idle), 3);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(dialog->check_minimize), FALSE);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog->spin_clipboard_seconds), 45);
    gtk_button_clicked(GTK_BUTTON(dialog->button_aceptar));
  });
  w.OnPreferences();
  EXPECT_EQ(w.session_settings().minutes_idle, 3);
  EXPECT_FALSE(w.session_settings().on_minimize);
  const std::string written = test::ReadTestFile(file);
  EXPECT_NE(written.find("minutes_idle=3\n"), std::string::npos) << written;
  EXPECT_NE(written.find("on_minimize=0\n"), std::string::npos) << written;
  EXPECT_NE(written.find("clipboard_seconds=45\n"), std::string::npos) << written;
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace pivra::test
