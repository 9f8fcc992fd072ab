// The details window: what it shows, collapsing, the masked password, and
// the main window hidden while it is open.
#include "ui/windows/details_window.h"

#include <gdk/gdkkeysyms.h>

#include "main_window_fixture.h"
#include "ui/app/app_state.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/kit/widgets.h"

namespace pivra::test {
namespace {

// Builds an entry whose user, email, password and creation date are fixed, so each test varies
// only the service, the comments and the secret question and answer; the question and answer
// default to empty strings.
TData Entry(std::string servicio, std::string comentarios, std::string pregunta = {},
            std::string respuesta = {}) {
  TData d;
  d.servicio = std::move(servicio);
  d.usuario = "ana.perez";
  d.email = "ana@gmail.com";
  d.password = "Sol123";
  d.creado = "05/03/2023";
  d.comentarios = std::move(comentarios);
  d.pregunta = std::move(pregunta);
  d.respuesta = std::move(respuesta);
  return d;
}

// The collapse test polls this height because a resize only shows in the allocation after GTK's
// next layout pass, not when the click returns.
int Height(GtkWidget* window) {
  GtkAllocation a;
  gtk_widget_get_allocation(window, &a);
  return a.height;
}

const char* Text(GtkWidget* entry) {
  return gtk_entry_get_text(GTK_ENTRY(entry));
}

// Clearing the copied secret before the base teardown keeps a password copied in one test from
// staying in the clipboard, or from leaving a pending clear behind for the next test.
class DetailsWindowTest : public MainWindowTest {
 protected:
  void TearDown() override {
    ui::ClearCopiedSecret();
    MainWindowTest::TearDown();
  }
};

// Reads the clipboard synchronously; a null result, when nothing offers text, becomes an empty
// string, and the returned copy is freed with g_free.
std::string ClipboardText() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

// Collects the items' accessible names in menu order, skipping separators, so two menus can be
// compared by their commands alone; only the GList is freed, not the widgets it points to.
std::vector<std::string> ItemNames(GtkWidget* menu) {
  std::vector<std::string> names;
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* i = items; i != nullptr; i = i->next) {
    if (!GTK_IS_SEPARATOR_MENU_ITEM(i->data))
      names.push_back(ui::AccessibleName(GTK_WIDGET(i->data)));
  }
  g_list_free(items);
  return names;
}

// Activates every non-separator item whose accessible name matches, so a name matching nothing
// activates nothing; the drain afterwards lets the copy reach the clipboard before the caller
// reads it.
void ActivateItem(GtkWidget* menu, const std::string& name) {
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* i = items; i != nullptr; i = i->next) {
    if (!GTK_IS_SEPARATOR_MENU_ITEM(i->data) && ui::AccessibleName(GTK_WIDGET(i->data)) == name) {
      gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), GTK_WIDGET(i->data), TRUE);
    }
  }
  g_list_free(items);
  DrainEvents();
}

TEST_F(DetailsWindowTest, FillShowsTheEntryAndSixLinesOfDetails) {
  TForm2& main = OpenMainWindow();
  const struct {
    TData entry;
    const char* memo;
    int lines;
  } cases[] = {
      {Entry("Gmail", "", "", ""),
       "Pregunta Secreta  : \nRespuesta Secreta : \nFecha de Creación : 05/03/2023\n\n"
       "Comentarios :\n",
       6},
      {Entry("Gmail", "uno\ndos\ntres", "Color?", "azul"),
       "Pregunta Secreta  : Color?\nRespuesta Secreta : azul\nFecha de Creación : 05/03/2023\n\n"
       "Comentarios :\nuno\ndos\ntres",
       8},
  };
  // Each case fills the details window again from the same main window; FindWindow returning that
  // same object shows the window is reused rather than created anew.
  for (const auto& c : cases) {
    TForm4& details = main.FillDetailsWindow(c.entry);
    EXPECT_EQ(FindWindow<TForm4>("Form4"), &details);
    EXPECT_EQ(details.MemoText(), c.memo);
    // The first memo has five newlines and GTK counts the empty line after the last one, giving 6;
    // the second has seven newlines and ends on "tres", giving 8.
    EXPECT_EQ(
        gtk_text_buffer_get_line_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(details.Memo1))),
        c.lines);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(details.Label2)), "Gmail");
    EXPECT_STREQ(Text(details.Edit1), "ana.perez");
    EXPECT_STREQ(Text(details.Edit2), "ana@gmail.com");
    EXPECT_STREQ(Text(details.Edit3), "Sol123");
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(details.Edit3)));
    EXPECT_EQ(gtk_entry_get_invisible_char(GTK_ENTRY(details.Edit3)), gunichar('*'));
    EXPECT_STREQ(gtk_window_get_title(details.gtk_window()), "Pivra 1.3 por Zorbin");
    EXPECT_FALSE(gtk_window_get_resizable(details.gtk_window()));
  }
}

// With an 80-character name the label's right edge lands exactly on TForm4::kWidth and the window
// keeps that width; no ellipsis and no wrapping means the text is simply clipped at the edge.
TEST_F(DetailsWindowTest, ALongServiceNameIsCutAtTheRightEdge) {
  TForm2& main = OpenMainWindow();
  TForm4& details = main.FillDetailsWindow(Entry(std::string(80, 'W'), ""));
  details.ShowNonModal();
  DrainEvents(50);
  GtkAllocation label;
  gtk_widget_get_allocation(details.Label2, &label);
  EXPECT_EQ(label.x + label.width, TForm4::kWidth);
  EXPECT_EQ(gtk_label_get_ellipsize(GTK_LABEL(details.Label2)), PANGO_ELLIPSIZE_NONE);
  EXPECT_FALSE(gtk_label_get_line_wrap(GTK_LABEL(details.Label2)));
  GtkAllocation window;
  gtk_widget_get_allocation(details.window(), &window);
  EXPECT_EQ(window.width, TForm4::kWidth);
}

TEST_F(DetailsWindowTest, MoreDetailsExpandsAndEveryActivationCollapses) {
  TForm2& main = OpenMainWindow();
  TForm4& details = main.FillDetailsWindow(Entry("Gmail", ""));
  details.ShowNonModal();
  DrainEvents(100);  // the desktop's focus arrives too: one more activation
  // 199 pixels is the collapsed height and 367 the expanded one; each click on Label5 switches the
  // height and the label's text together.
  ASSERT_TRUE(WaitUntil([&] { return Height(details.window()) == 199; }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(details.Label5)), "Ver más detalles...");

  details.Label5Click();
  EXPECT_TRUE(WaitUntil([&] { return Height(details.window()) == 367; }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(details.Label5)), "Ver menos detalles...");

  // Away to the browser and back.
  Deactivate(details.window());
  // Losing and regaining activation collapses the window back to 199, and a further click expands
  // it again, so the collapse does not block later expansion.
  Activate(details.window());
  EXPECT_TRUE(WaitUntil([&] { return Height(details.window()) == 199; }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(details.Label5)), "Ver más detalles...");
  details.Label5Click();
  EXPECT_TRUE(WaitUntil([&] { return Height(details.window()) == 367; }));
}

TEST_F(DetailsWindowTest, TheEyeShowsThePasswordAndClosingMasksItAndShowsTheMainWindow) {
  TForm2& main = OpenMainWindow();
  // The main window is hidden first, so its visibility after the close shows that closing the
  // details window is what brings it back.
  main.Hide();
  TForm4& details = main.FillDetailsWindow(Entry("Gmail", ""));
  details.ShowNonModal();
  gtk_button_clicked(GTK_BUTTON(details.SpeedButton1));
  EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(details.Edit3)));
  gtk_entry_set_text(GTK_ENTRY(details.Edit1), "cambiado");  // copied from, never stored

  // After the delete event the window is closed and hidden, the eye toggle is off and the password
  // is masked again; the list's first entry still has "ana.perez" although Edit1 was changed.
  SendDeleteEvent(details.window());
  EXPECT_TRUE(details.Closed());
  EXPECT_FALSE(details.Visible());
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(details.Edit3)));
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(details.SpeedButton1)));
  EXPECT_TRUE(main.Visible());
  EXPECT_EQ(main.entries().entry(0).usuario, "ana.perez");

  // Filling with another entry after the close opens it masked with the toggle off: the revealed
  // state does not carry over to the next fill.
  TForm4& again = main.FillDetailsWindow(main.entries().entry(1));
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(again.Edit3)));
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(again.SpeedButton1)));
}

TEST_F(DetailsWindowTest, EscapeClosesItAsTheCloseButtonDoes) {
  TForm2& main = OpenMainWindow();
  main.Hide();
  TForm4& details = main.FillDetailsWindow(Entry("Gmail", ""));
  details.ShowNonModal();
  // ShowAndWait makes sure the window is mapped, so the Escape key event reaches it; focus sits in
  // Edit2, a text field, and Escape still closes the window and restores the mask.
  ShowAndWait(details.window());
  gtk_button_clicked(GTK_BUTTON(details.SpeedButton1));
  gtk_widget_grab_focus(details.Edit2);
  SendKey(details.window(), GDK_KEY_Escape);
  EXPECT_TRUE(details.Closed());
  EXPECT_FALSE(details.Visible());
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(details.Edit3)));
  EXPECT_TRUE(main.Visible());
}

TEST_F(DetailsWindowTest, ADoubleClickShowsTheFirstSelectedEntryModallyInsteadOfTheMainWindow) {
  TForm2& main = OpenMainWindow();
  SelectRows({2, 4});
  bool checked = false;
  // VSTDblClick runs a modal loop and returns only when the window closes, so the checks are
  // queued with RunSoon beforehand and run inside that loop; checked proves they ran.
  RunSoon([&] {
    checked = true;
    ASSERT_NE(FindWindow<TForm4>("Form4"), nullptr);
    EXPECT_TRUE(FindWindow<TForm4>("Form4")->Visible());
    EXPECT_TRUE(gtk_window_get_modal(FindWindow<TForm4>("Form4")->gtk_window()));
    EXPECT_FALSE(main.Visible());
    // Rows 2 and 4 are selected and the label shows row 2's service, the first of the selection.
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(FindWindow<TForm4>("Form4")->Label2)),
                 "www.misitio.pe");
    SendDeleteEvent(FindWindow<TForm4>("Form4")->window());
  });
  main.VSTDblClick();  // returns when the details window has closed
  EXPECT_TRUE(checked);
  EXPECT_TRUE(main.Visible());

  // Without a selection nothing happens.
  SelectRows({});
  // With an empty selection VSTDblClick returns at once: the main window stays visible and no box
  // is raised.
  main.VSTDblClick();
  EXPECT_TRUE(main.Visible());
  EXPECT_TRUE(responder_.boxes.empty());
}

TEST_F(DetailsWindowTest, ItsMenusAndKeysCopyTheEntryShown) {
  TForm2& main = OpenMainWindow();
  SelectRows({3});
  const TData entry = main.entries().entry(3);
  const std::vector<std::string> commands = {"Copiar usuario", "Copiar contraseña", "Copiar e-mail",
                                             "Abrir WEB y copiar contraseña"};
  std::vector<std::string> window_menu, field_menu;
  std::string by_menu, by_ctrl_b, by_password_item, by_selection, title;
  // The window exists only during the modal loop, so results go into locals here and are compared
  // after VSTDblClick returns.
  RunSoon([&] {
    TForm4* details = FindWindow<TForm4>("Form4");
    ASSERT_NE(details, nullptr);
    // A right click beside the fields shows the copy menu; the X server
    // sends the window its clicks.
    EXPECT_TRUE(gdk_window_get_events(gtk_widget_get_window(details->window())) &
                GDK_BUTTON_PRESS_MASK);
    // The point (20, 180) is in the window's own GdkWindow, beside the fields rather than on them.
    SendRightClick(details->window(), gtk_widget_get_window(details->window()), 20, 180);
    DrainEvents();
    EXPECT_TRUE(gtk_widget_get_visible(details->copy_menu));
    window_menu = ItemNames(details->copy_menu);
    ActivateItem(details->copy_menu, "Copiar e-mail");
    by_menu = ClipboardText();
    // A field's own menu ends with the same commands.
    GtkWidget* own = gtk_menu_new();
    // The new menu starts with a floating reference; sinking it lets the test destroy it and drop
    // its own reference without leaking it or freeing it early.
    g_object_ref_sink(own);
    g_signal_emit_by_name(details->Edit1, "populate-popup", own);
    field_menu = ItemNames(own);
    gtk_widget_destroy(own);
    g_object_unref(own);

    gtk_widget_grab_focus(details->Edit1);
    // Ctrl+B with focus in Edit1 copies the user name even though a field holds the focus.
    SendKey(details->window(), GDK_KEY_b, GDK_CONTROL_MASK);
    by_ctrl_b = ClipboardText();
    SendRightClick(details->window(), gtk_widget_get_window(details->window()), 20, 180);
    ActivateItem(details->copy_menu, "Copiar contraseña");
    by_password_item = ClipboardText();
    // The title is read right after the password is copied, while the clearing notice is still
    // part of it.
    title = gtk_window_get_title(details->gtk_window());
    // Ctrl+C stays the field's own: it copies the text selected there.
    gtk_widget_grab_focus(details->Edit2);
    // Only the first three characters of the email are selected, so a copy of exactly those proves
    // Ctrl+C went to the field and not to the copy commands.
    gtk_editable_select_region(GTK_EDITABLE(details->Edit2), 0, 3);
    SendKey(details->window(), GDK_KEY_c, GDK_CONTROL_MASK);
    by_selection = ClipboardText();
    SendDeleteEvent(details->window());
  });
  main.VSTDblClick();
  EXPECT_EQ(window_menu, commands);
  ASSERT_GE(field_menu.size(), 4u);
  // Only the last four items are compared, because the field's own menu keeps GTK's standard items
  // ahead of the added commands.
  EXPECT_EQ(std::vector<std::string>(field_menu.end() - 4, field_menu.end()), commands);
  EXPECT_EQ(by_menu, entry.email);
  EXPECT_EQ(by_ctrl_b, entry.usuario);
  EXPECT_EQ(by_password_item, entry.password);
  EXPECT_NE(title.find("Contraseña copiada; se borrará en 30 s"), std::string::npos) << title;
  EXPECT_EQ(by_selection, entry.email.substr(0, 3));
}

}  // namespace
}  // namespace pivra::test
