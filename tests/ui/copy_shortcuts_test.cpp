// Copying in one step and the main list's shortcuts: what reaches the
// clipboard is read back from it; a password leaves it after the set time.
#include <gdk/gdkkeysyms.h>

#include <string>

#include "main_window_fixture.h"
#include "ui/dialogs/edit_entry_dialog.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/kit/widgets.h"

namespace pivra::test {
namespace {

class CopyShortcutsTest : public MainWindowTest {
 protected:
  void TearDown() override {
    ui::ClearCopiedSecret();
    ui::SetSecretClearDelayForTesting(0);
    MainWindowTest::TearDown();
  }
  static std::string ClipboardText() {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
  }
  void KeyInList(TForm2& w, guint keyval, guint state = GDK_CONTROL_MASK) {
    gtk_widget_grab_focus(w.VST);
    SendKey(w.window(), keyval, state);
    DrainEvents();
  }
};

TEST_F(CopyShortcutsTest, TheListsShortcutsCopyTheSelectedEntrysFields) {
  TForm2& w = OpenMainWindow();
  ui::SetSecretClearDelayForTesting(300);
  const std::string title = gtk_window_get_title(w.gtk_window());
  FocusRow(1);
  const TData& entry = w.entries().entry(1);
  ASSERT_FALSE(entry.password.empty());

  KeyInList(w, GDK_KEY_c);
  EXPECT_EQ(ClipboardText(), entry.password);
  EXPECT_NE(std::string(gtk_window_get_title(w.gtk_window()))
                .find("Contraseña copiada; se borrará en 30 s"),
            std::string::npos);
  // Gone after the set time, and the title is its own again.
  EXPECT_TRUE(WaitUntil([] { return ClipboardText().empty(); }));
  EXPECT_TRUE(WaitUntil([&] { return gtk_window_get_title(w.gtk_window()) == title; }, 5000));

  KeyInList(w, GDK_KEY_b);
  EXPECT_EQ(ClipboardText(), entry.usuario);
  KeyInList(w, GDK_KEY_B, GDK_CONTROL_MASK | GDK_SHIFT_MASK);  // not ours: nothing happens
  // Ctrl+U opens the web page, Ctrl+E the edit dialog of the same row.
  KeyInList(w, GDK_KEY_u);
  ASSERT_EQ(opener_.opened.size(), 1u);
  std::string edited_user;
  RunWhenShown("Form6", [&edited_user] {
    edited_user = gtk_entry_get_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_USUARIO_EDITAR));
    SendDeleteEvent(FindTopLevel("Form6")->window());
  });
  KeyInList(w, GDK_KEY_e);
  EXPECT_EQ(edited_user, entry.usuario);
  Activate(w.window());  // back from the dialog
  // The list's menu has the same commands.
  gtk_menu_item_activate(GTK_MENU_ITEM(w.copy_email_item));
  DrainEvents();
  EXPECT_EQ(ClipboardText(), entry.email);
  EXPECT_STREQ(ui::AccessibleName(w.web_and_copy_item), "Abrir WEB y copiar contraseña");
  gtk_menu_item_activate(GTK_MENU_ITEM(w.web_and_copy_item));
  DrainEvents();
  EXPECT_EQ(ClipboardText(), entry.password);
  EXPECT_EQ(opener_.opened.size(), 2u);
}

TEST_F(CopyShortcutsTest, FilterNewAndEscapeKeys) {
  TForm2& w = OpenMainWindow();
  KeyInList(w, GDK_KEY_f);
  EXPECT_TRUE(gtk_widget_has_focus(w.ed_filter));
  // Ctrl+C in the filter field is the field's own: the clipboard stays.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "antes", -1);
  SendKey(w.window(), GDK_KEY_c, GDK_CONTROL_MASK);
  DrainEvents();
  EXPECT_EQ(ClipboardText(), "antes");
  TypeFilter("Gmail");
  EXPECT_EQ(ShownServices(), (std::vector<std::string>{"Gmail"}));
  SendKey(w.window(), GDK_KEY_Escape);
  DrainEvents();
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w.ed_filter)), "");
  EXPECT_EQ(ShownServices(), kFixtureServices);
  // Ctrl+N opens "Nuevo"; its Cancelar adds nothing.
  RunWhenShown("Form5", [] { SendDeleteEvent(FindTopLevel("Form5")->window()); });
  KeyInList(w, GDK_KEY_n);
  EXPECT_EQ(w.entries().size(), kFixtureServices.size());
}

}  // namespace
}  // namespace pivra::test
