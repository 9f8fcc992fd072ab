// The login's password check runs off the main thread: meanwhile the window
// redraws, holds the person's input (no second check starts), and a close
// waits for the check, drops its result and ends the program.
#include <gdk/gdkkeysyms.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ui/app/application.h"
#include "ui/kit/background_work.h"
#include "ui/main_window/main_window.h"
#include "ui/windows/login_window.h"
#include "ui_harness.h"

namespace pivra::test {
namespace {

class BackgroundWorkTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Each check waits on its thread until the test lets it go on.
    ui::SetBackgroundWorkHookForTesting([this] {
      ++started_;
      while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  }
  void TearDown() override {
    release_ = true;
    ui::SetBackgroundWorkHookForTesting({});
    UiTest::TearDown();
  }

  TForm1& Login() { return *FindWindow<TForm1>("Form1"); }

  std::atomic<int> started_ = 0;
  std::atomic<bool> release_ = false;
};

gboolean CountExpose(GtkWidget*, GdkEventExpose*, gpointer count) {
  ++*static_cast<int*>(count);
  return FALSE;
}

TEST_F(BackgroundWorkTest, TheWindowRedrawsAndTakesNoSecondClickWhileThePasswordIsChecked) {
  AddUser("ana", "uno");
  StartWindows();
  ShowAndWait(Login().window());
  int exposes = 0;
  g_signal_connect(Login().window(), "expose-event", G_CALLBACK(CountExpose), &exposes);
  gtk_entry_set_text(GTK_ENTRY(Login().ed_password), "otra");

  bool checked = false;
  RunSoon([&] {
    ASSERT_TRUE(WaitUntil([&] { return started_ == 1; }));
    const int before = exposes;
    gtk_widget_queue_draw(Login().window());
    EXPECT_TRUE(WaitUntil([&] { return exposes > before; }));
    // A real second click on INGRESAR, and a key in the password field.
    SendClick(gtk_button_get_event_window(GTK_BUTTON(Login().button_entrar)), 5, 5);
    SendKey(Login().window(), GDK_x);
    DrainEvents(50);
    EXPECT_EQ(started_, 1);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(Login().ed_password)), "otra");
    checked = true;
    release_ = true;
  });
  gtk_button_clicked(GTK_BUTTON(Login().button_entrar));

  EXPECT_TRUE(checked);
  EXPECT_EQ(started_, 1);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].text, "la clave NO es correcta");
  EXPECT_FALSE(ui::ApplicationTerminated());
}

TEST_F(BackgroundWorkTest, ClosingTheWindowDuringTheCheckWaitsForItAndLogsNobodyIn) {
  AddUser("ana", "uno");
  StartWindows();
  ShowAndWait(Login().window());
  gtk_entry_set_text(GTK_ENTRY(Login().ed_password), "uno");  // the right password
  RunSoon([&] {
    ASSERT_TRUE(WaitUntil([&] { return started_ == 1; }));
    SendDeleteEvent(Login().window());
    DrainEvents(20);
    EXPECT_TRUE(Login().Visible());  // the window waits for the check
    release_ = true;
  });
  gtk_button_clicked(GTK_BUTTON(Login().button_entrar));

  EXPECT_TRUE(responder_.boxes.empty());
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_EQ(FindWindow<TForm2>("Form2"), nullptr);  // nobody logged in
  EXPECT_FALSE(Login().Visible());
}

}  // namespace
}  // namespace pivra::test
