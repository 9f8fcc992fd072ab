// The two windows as drawn: places, sizes, colours, fonts, tab order and the
// accessible names that screen readers (and AT-SPI tests) find controls by.
#include <vector>

#include "ui/app/app_state.h"
#include "ui/windows/login_window.h"
#include "ui/windows/new_user_window.h"
#include "ui_harness.h"

namespace pivra::test {
namespace {

struct Box {
  int x, y, width, height;
};

Box Allocation(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  return {a.x, a.y, a.width, a.height};
}

// Streams the given name into every failing field check, so a failure shows which widget and which
// of the four values differ.
void ExpectBox(GtkWidget* widget, Box expected, const char* name) {
  const Box got = Allocation(widget);
  EXPECT_EQ(got.x, expected.x) << name;
  EXPECT_EQ(got.y, expected.y) << name;
  EXPECT_EQ(got.width, expected.width) << name;
  EXPECT_EQ(got.height, expected.height) << name;
}

// GdkColor channels are 16-bit, so each one is shifted down to its high byte and compared with the
// matching byte of a 0xRRGGBB value; for 0xFDFAC1 the red channel must have 0xFD as its high byte,
// and the low byte is ignored.
bool SameColour(const GdkColor& colour, unsigned rgb) {
  return colour.red >> 8 == ((rgb >> 16) & 0xFF) && colour.green >> 8 == ((rgb >> 8) & 0xFF) &&
         colour.blue >> 8 == (rgb & 0xFF);
}

// Only an absolute size counts as pixels, and Pango stores it multiplied by PANGO_SCALE, so 16
// pixels must read back as 16 * PANGO_SCALE. Bold means a weight exactly equal to
// PANGO_WEIGHT_BOLD, so heavier weights fail a bold expectation.
void ExpectFont(GtkWidget* widget, int pixels, bool bold, const char* name) {
  const PangoFontDescription* font = gtk_widget_get_style(widget)->font_desc;
  EXPECT_TRUE(pango_font_description_get_size_is_absolute(font)) << name;
  EXPECT_EQ(pango_font_description_get_size(font), pixels * PANGO_SCALE) << name;
  EXPECT_EQ(pango_font_description_get_weight(font) == PANGO_WEIGHT_BOLD, bold) << name;
}

// Gives an empty vector when the container has no explicit focus chain. Only the list cells are
// freed, not the widgets they point to.
std::vector<GtkWidget*> FocusChain(GtkWidget* container) {
  GList* chain = nullptr;
  std::vector<GtkWidget*> widgets;
  if (gtk_container_get_focus_chain(GTK_CONTAINER(container), &chain)) {
    for (GList* c = chain; c != nullptr; c = c->next) widgets.push_back(GTK_WIDGET(c->data));
    g_list_free(chain);
  }
  return widgets;
}

class LayoutTest : public UiTest {
 protected:
  // The user is added before StartWindows, so it exists when the windows are built; the row-height
  // check below reads the first row of the login list.
  void SetUp() override {
    UiTest::SetUp();
    AddUser("ana", "uno");
    StartWindows();
  }
};

TEST_F(LayoutTest, LoginWindow) {
  // The window is shown and waited on before any allocation is read, because sizes and positions
  // are only assigned once the window has been laid out.
  ShowAndWait(FindWindow<TForm1>("Form1")->window());
  GtkWindow* window = FindWindow<TForm1>("Form1")->gtk_window();
  EXPECT_FALSE(gtk_window_get_decorated(window));
  ExpectBox(FindWindow<TForm1>("Form1")->window(), {0, 0, 325, 420}, "Form1");
  int x = 0, y = 0;
  gtk_window_get_position(window, &x, &y);
  // Centring is checked within one pixel because the halving truncates; on a 1366-pixel-wide
  // screen (1366 - 325) / 2 gives 520, not 520.5.
  EXPECT_NEAR(x, (gdk_screen_width() - 325) / 2, 1);
  EXPECT_NEAR(y, (gdk_screen_height() - 420) / 2, 1);

  // The panel is inset by 2 pixels on each side: 325 - 4 = 321 and 420 - 4 = 416.
  ExpectBox(FindWindow<TForm1>("Form1")->Panel1, {2, 2, 321, 416}, "Panel1");
  EXPECT_TRUE(SameColour(
      gtk_widget_get_style(FindWindow<TForm1>("Form1")->Panel1)->bg[GTK_STATE_NORMAL], 0xFDFAC1));
  // The window behind the panel must not share the panel's colour, so the 2-pixel frame around it
  // shows as a distinct border.
  EXPECT_FALSE(SameColour(
      gtk_widget_get_style(FindWindow<TForm1>("Form1")->window())->bg[GTK_STATE_NORMAL], 0xFDFAC1));

  // Inside the panel, relative to it.
  ExpectBox(FindWindow<TForm1>("Form1")->Image1, {128, 24, 64, 64}, "Image1");
  ExpectBox(FindWindow<TForm1>("Form1")->SpeedButton2, {264, 8, 48, 48}, "SpeedButton2");
  ExpectBox(FindWindow<TForm1>("Form1")->VST_login_scroll, {40, 136, 240, 144}, "VST_login");
  ExpectBox(FindWindow<TForm1>("Form1")->ed_password, {120, 296, 160, 29}, "ed_password");
  ExpectBox(FindWindow<TForm1>("Form1")->button_entrar, {160, 360, 120, 36}, "button_entrar");
  ExpectBox(FindWindow<TForm1>("Form1")->button_cerrar, {40, 360, 112, 36}, "button_cerrar");
  // Labels may be wider than designed when the font is; never narrower, and
  // the title stays centred on its designed middle (78 + 166 / 2).
  const Box title = Allocation(FindWindow<TForm1>("Form1")->Label1);
  // The midpoint uses 2.0 so that an odd width is not truncated before the one-pixel tolerance
  // applies.
  EXPECT_NEAR(title.x + title.width / 2.0, 161, 1);
  EXPECT_EQ(title.y, 104);
  EXPECT_GE(title.width, 166);
  const Box password_label = Allocation(FindWindow<TForm1>("Form1")->Label2);
  EXPECT_EQ(password_label.x, 40);
  EXPECT_EQ(password_label.y, 304);
  EXPECT_GE(password_label.width, 69);

  ExpectFont(FindWindow<TForm1>("Form1")->Label1, 16, false, "Label1");
  ExpectFont(FindWindow<TForm1>("Form1")->Label2, 16, false, "Label2");
  ExpectFont(FindWindow<TForm1>("Form1")->ed_password, 16, false, "ed_password");
  ExpectFont(FindWindow<TForm1>("Form1")->VST_login, 17, false, "VST_login");
  // The password entry hides its text and shows an asterisk for each typed character.
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(FindWindow<TForm1>("Form1")->ed_password)));
  EXPECT_EQ(gtk_entry_get_invisible_char(GTK_ENTRY(FindWindow<TForm1>("Form1")->ed_password)),
            gunichar('*'));

  // Rows of 50 pixels, no header, single selection that stays marked unfocused.
  GtkTreeView* list = GTK_TREE_VIEW(FindWindow<TForm1>("Form1")->VST_login);
  GdkRectangle row;
  GtkTreePath* first = gtk_tree_path_new_first();
  // The first path's background area gives the drawn row height including padding, which must come
  // to 50.
  gtk_tree_view_get_background_area(list, first, nullptr, &row);
  gtk_tree_path_free(first);
  EXPECT_EQ(row.height, 50);
  EXPECT_FALSE(gtk_tree_view_get_headers_visible(list));
  EXPECT_EQ(gtk_tree_selection_get_mode(gtk_tree_view_get_selection(list)), GTK_SELECTION_SINGLE);
  const GtkStyle* style = gtk_widget_get_style(FindWindow<TForm1>("Form1")->VST_login);
  // Equal ACTIVE and SELECTED base colours make the selected row look the same whether or not the
  // list has focus.
  EXPECT_TRUE(gdk_color_equal(&style->base[GTK_STATE_ACTIVE], &style->base[GTK_STATE_SELECTED]));

  // The chain is read from the panel's child container, not from the panel itself. Tab order
  // starts at the password, then the list's scroller, then enter and close; SpeedButton2 is left
  // out and cannot take focus at all.
  EXPECT_EQ(
      FocusChain(gtk_bin_get_child(GTK_BIN(FindWindow<TForm1>("Form1")->Panel1))),
      (std::vector<GtkWidget*>{
          FindWindow<TForm1>("Form1")->ed_password, FindWindow<TForm1>("Form1")->VST_login_scroll,
          FindWindow<TForm1>("Form1")->button_entrar, FindWindow<TForm1>("Form1")->button_cerrar}));
  EXPECT_FALSE(gtk_widget_get_can_focus(FindWindow<TForm1>("Form1")->SpeedButton2));
}

TEST_F(LayoutTest, NewUserWindow) {
  ShowAndWait(FindWindow<TForm3>("Form3")->window());
  GtkWindow* window = FindWindow<TForm3>("Form3")->gtk_window();
  // The new-user window has a fixed title, cannot be resized, and offers no close control from the
  // window manager.
  EXPECT_STREQ(gtk_window_get_title(window), "CREAR NUEVO USUARIO...");
  EXPECT_FALSE(gtk_window_get_resizable(window));
  EXPECT_FALSE(gtk_window_get_deletable(window));
  // A column wider than drawn, on the right, for the strength word.
  ExpectBox(FindWindow<TForm3>("Form3")->window(), {0, 0, 506, 217}, "Form3");
  EXPECT_TRUE(SameColour(
      gtk_widget_get_style(FindWindow<TForm3>("Form3")->window())->bg[GTK_STATE_NORMAL], 0xC9FFB7));

  ExpectBox(FindWindow<TForm3>("Form3")->ed_name_user, {200, 24, 224, 30}, "ed_name_user");
  ExpectBox(FindWindow<TForm3>("Form3")->ed_crear_pass, {200, 59, 224, 30}, "ed_crear_pass");
  ExpectBox(FindWindow<TForm3>("Form3")->ed_repita_pass, {200, 94, 224, 30}, "ed_repita_pass");
  // The 3-pixel strength bar sits in the 5-pixel gap between the fields: ed_crear_pass ends at 59
  // + 30 = 89 and ed_repita_pass starts at 94, so the bar covers rows 90 to 92.
  ExpectBox(FindWindow<TForm3>("Form3")->strength_pass.bar, {200, 90, 224, 3}, "strength bar");
  // The word starts 4 pixels right of the fields' edge (200 + 224 = 424) and ends at 428 + 74 =
  // 502, inside the 506-pixel window.
  ExpectBox(FindWindow<TForm3>("Form3")->strength_pass.word, {428, 84, 74, 15}, "strength word");
  // The two flat buttons leave a 6-pixel gap: SB_crear_usuario ends at 88 + 154 = 242 and SB_close
  // starts at 248.
  ExpectBox(FindWindow<TForm3>("Form3")->SB_crear_usuario, {88, 152, 154, 48}, "SB_crear_usuario");
  ExpectBox(FindWindow<TForm3>("Form3")->SB_close, {248, 152, 168, 48}, "SB_close");
  // Labels end where designed (their texts meet the fields).
  const struct {
    GtkWidget* label;
    int right, top;
  } labels[] = {{FindWindow<TForm3>("Form3")->Label2, 196, 32},
                {FindWindow<TForm3>("Form3")->Label3, 195, 67},
                {FindWindow<TForm3>("Form3")->Label4, 196, 102}};
  for (const auto& l : labels) {
    const Box box = Allocation(l.label);
    // Labels are checked by their right edge rather than their x, so a wider font may grow them
    // leftwards. Label2 ends at 196, four pixels before the fields at 200.
    EXPECT_EQ(box.x + box.width, l.right) << gtk_label_get_text(GTK_LABEL(l.label));
    EXPECT_EQ(box.y, l.top);
    EXPECT_TRUE(SameColour(gtk_widget_get_style(l.label)->fg[GTK_STATE_NORMAL], 0x2376DC));
    ExpectFont(l.label, 15, true, gtk_label_get_text(GTK_LABEL(l.label)));
  }
  for (GtkWidget* field :
       {FindWindow<TForm3>("Form3")->ed_name_user, FindWindow<TForm3>("Form3")->ed_crear_pass,
        FindWindow<TForm3>("Form3")->ed_repita_pass}) {
    ExpectFont(field, 15, false, "field");
  }
  EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_name_user)));
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_crear_pass)));
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_repita_pass)));
  // No relief means the buttons are drawn flat, without a raised frame.
  EXPECT_EQ(gtk_button_get_relief(GTK_BUTTON(FindWindow<TForm3>("Form3")->SB_crear_usuario)),
            GTK_RELIEF_NONE);
  EXPECT_EQ(gtk_button_get_relief(GTK_BUTTON(FindWindow<TForm3>("Form3")->SB_close)),
            GTK_RELIEF_NONE);
  // Only the three entries are in the tab chain, in top-to-bottom order; the two buttons are
  // reached by mouse only.
  EXPECT_EQ(FocusChain(gtk_bin_get_child(GTK_BIN(FindWindow<TForm3>("Form3")->window()))),
            (std::vector<GtkWidget*>{FindWindow<TForm3>("Form3")->ed_name_user,
                                     FindWindow<TForm3>("Form3")->ed_crear_pass,
                                     FindWindow<TForm3>("Form3")->ed_repita_pass}));
}

// Each name is looked up under its own window's root, which keeps the two controls both named
// "CERRAR" apart.
TEST_F(LayoutTest, EveryControlHasAnAccessibleName) {
  const struct {
    GtkWidget* root;
    const char* name;
    GtkWidget* control;
  } controls[] = {
      {FindWindow<TForm1>("Form1")->window(), "Pivra", FindWindow<TForm1>("Form1")->Image1},
      {FindWindow<TForm1>("Form1")->window(), "Nuevo usuario",
       FindWindow<TForm1>("Form1")->SpeedButton2},
      {FindWindow<TForm1>("Form1")->window(), "BIENVENIDO a Pivra 1.3",
       FindWindow<TForm1>("Form1")->Label1},
      {FindWindow<TForm1>("Form1")->window(), "Usuarios", FindWindow<TForm1>("Form1")->VST_login},
      {FindWindow<TForm1>("Form1")->window(), "Password:", FindWindow<TForm1>("Form1")->Label2},
      {FindWindow<TForm1>("Form1")->window(), "Contraseña",
       FindWindow<TForm1>("Form1")->ed_password},
      {FindWindow<TForm1>("Form1")->window(), "INGRESAR",
       FindWindow<TForm1>("Form1")->button_entrar},
      {FindWindow<TForm1>("Form1")->window(), "CERRAR", FindWindow<TForm1>("Form1")->button_cerrar},
      {FindWindow<TForm3>("Form3")->window(),
       "Nombre de Usuario :", FindWindow<TForm3>("Form3")->Label2},
      {FindWindow<TForm3>("Form3")->window(), "Nombre de Usuario",
       FindWindow<TForm3>("Form3")->ed_name_user},
      {FindWindow<TForm3>("Form3")->window(),
       "Crear Passwords :", FindWindow<TForm3>("Form3")->Label3},
      {FindWindow<TForm3>("Form3")->window(), "Crear Passwords",
       FindWindow<TForm3>("Form3")->ed_crear_pass},
      {FindWindow<TForm3>("Form3")->window(),
       "Confirmar Passwords :", FindWindow<TForm3>("Form3")->Label4},
      {FindWindow<TForm3>("Form3")->window(), "Confirmar Passwords",
       FindWindow<TForm3>("Form3")->ed_repita_pass},
      {FindWindow<TForm3>("Form3")->window(), "CREAR USUARIO",
       FindWindow<TForm3>("Form3")->SB_crear_usuario},
      {FindWindow<TForm3>("Form3")->window(), "CERRAR", FindWindow<TForm3>("Form3")->SB_close},
  };
  for (const auto& c : controls) {
    // The failure message carries the accessible name, so a missing or misassigned control is
    // identified directly.
    EXPECT_EQ(FindByAccessibleName(c.root, c.name), c.control) << c.name;
  }
}

// std::tm counts months from 0 and years from 1900, so tm_mon 2 is the third month; the expected
// text puts a zero-padded day, then a zero-padded month, then the four-digit year, separated by
// slashes.
TEST_F(LayoutTest, TodayIsWrittenInTheProcessFormat) {
  std::tm fifth_of_march{};
  fifth_of_march.tm_mday = 5;
  fifth_of_march.tm_mon = 2;
  fifth_of_march.tm_year = 2024 - 1900;
  // The fixed day must be set before TodayDateText is called, so the result does not depend on the
  // real clock.
  SetTodayForTesting(fifth_of_march);
  EXPECT_EQ(TodayDateText(), "05/03/2024");
}

}  // namespace
}  // namespace pivra::test
