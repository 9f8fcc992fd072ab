// The details window: what it shows, collapsing, the masked password, and
// the main window hidden while it is open.
#include "ui/windows/details_window.h"

#include <gdk/gdkkeysyms.h>

#include "main_window_fixture.h"
#include "ui/app/app_state.h"

namespace pivra::test {
namespace {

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

int Height(GtkWidget* window) {
  GtkAllocation a;
  gtk_widget_get_allocation(window, &a);
  return a.height;
}

const char* Text(GtkWidget* entry) {
  return gtk_entry_get_text(GTK_ENTRY(entry));
}

class DetailsWindowTest : public MainWindowTest {};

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
  for (const auto& c : cases) {
    TForm4& details = main.FillDetailsWindow(c.entry);
    EXPECT_EQ(FindWindow<TForm4>("Form4"), &details);
    EXPECT_EQ(details.MemoText(), c.memo);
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
  ASSERT_TRUE(WaitUntil([&] { return Height(details.window()) == 199; }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(details.Label5)), "Ver más detalles...");

  details.Label5Click();
  EXPECT_TRUE(WaitUntil([&] { return Height(details.window()) == 367; }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(details.Label5)), "Ver menos detalles...");

  // Away to the browser and back.
  Deactivate(details.window());
  Activate(details.window());
  EXPECT_TRUE(WaitUntil([&] { return Height(details.window()) == 199; }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(details.Label5)), "Ver más detalles...");
  details.Label5Click();
  EXPECT_TRUE(WaitUntil([&] { return Height(details.window()) == 367; }));
}

TEST_F(DetailsWindowTest, TheEyeShowsThePasswordAndClosingMasksItAndShowsTheMainWindow) {
  TForm2& main = OpenMainWindow();
  main.Hide();
  TForm4& details = main.FillDetailsWindow(Entry("Gmail", ""));
  details.ShowNonModal();
  gtk_button_clicked(GTK_BUTTON(details.SpeedButton1));
  EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(details.Edit3)));
  gtk_entry_set_text(GTK_ENTRY(details.Edit1), "cambiado");  // copied from, never stored

  SendDeleteEvent(details.window());
  EXPECT_TRUE(details.Closed());
  EXPECT_FALSE(details.Visible());
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(details.Edit3)));
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(details.SpeedButton1)));
  EXPECT_TRUE(main.Visible());
  EXPECT_EQ(main.entries().entry(0).usuario, "ana.perez");

  TForm4& again = main.FillDetailsWindow(main.entries().entry(1));
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(again.Edit3)));
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(again.SpeedButton1)));
}

TEST_F(DetailsWindowTest, EscapeClosesItAsTheCloseButtonDoes) {
  TForm2& main = OpenMainWindow();
  main.Hide();
  TForm4& details = main.FillDetailsWindow(Entry("Gmail", ""));
  details.ShowNonModal();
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
  RunSoon([&] {
    checked = true;
    ASSERT_NE(FindWindow<TForm4>("Form4"), nullptr);
    EXPECT_TRUE(FindWindow<TForm4>("Form4")->Visible());
    EXPECT_TRUE(gtk_window_get_modal(FindWindow<TForm4>("Form4")->gtk_window()));
    EXPECT_FALSE(main.Visible());
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(FindWindow<TForm4>("Form4")->Label2)),
                 "www.misitio.pe");
    SendDeleteEvent(FindWindow<TForm4>("Form4")->window());
  });
  main.VSTDblClick();  // returns when the details window has closed
  EXPECT_TRUE(checked);
  EXPECT_TRUE(main.Visible());

  // Without a selection nothing happens.
  SelectRows({});
  main.VSTDblClick();
  EXPECT_TRUE(main.Visible());
  EXPECT_TRUE(responder_.boxes.empty());
}

}  // namespace
}  // namespace pivra::test
