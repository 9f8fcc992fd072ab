// The add-entry dialog: the required fields, the service or typed site, the
// entry it makes, the eye toggle, and the e-mail choices after GUARDAR.
#include <gdk/gdkkeysyms.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "dialog_test_support.h"
#include "ui/dialogs/add_entry_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/kit/service_icons.h"
#include "ui/kit/widgets.h"

namespace pivra::test {
namespace {

using ui::BoxKind;
using Rows = std::vector<std::string>;

// The exact refusal text, compared byte for byte, including the \r between its two sentences.
const char* const kRequired =
    "Importante llenar los datos con (*)\rLos comentarios y preguntas secretas son opcionales.";

// Every helper finds the dialog again through FindWindow<TForm5>("Form5"), so these helpers only
// work while that dialog object exists.
class AddEntryDialogTest : public DialogTest {
 protected:
  // Opens the dialog, runs `act` inside it, and cancels it if still open.
  std::optional<TData> InDialog(std::function<void()> act) {
    // The third lambda presses CANCELAR only when Form5 exists and is still modal, so an act that
    // has already accepted or cancelled is not cancelled a second time; `added` stays empty unless
    // the dialog returns an entry.
    std::optional<TData> added;
    WhileShown([&] { added = OpenAddEntryDialog(*owner_); }, std::move(act),
               [] {
                 if (FindWindow<TForm5>("Form5") != nullptr &&
                     FindWindow<TForm5>("Form5")->ShowingModally())
                   Press(FindWindow<TForm5>("Form5")->BT_CANCELAR_NUEVO_ITEM);
               });
    return added;
  }
  static void Press(GtkWidget* button) { gtk_button_clicked(GTK_BUTTON(button)); }
  // The e-mail is typed into the combo's own entry, so it stands as typed text and not as a picked
  // choice.
  static void Fill(const char* usuario, const char* email, const char* password) {
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_usuario), usuario);
    gtk_entry_set_text(GTK_ENTRY(ui::ComboEntry(FindWindow<TForm5>("Form5")->combo_email)), email);
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pass), password);
  }
  static void SetOtherWeb(bool on) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FindWindow<TForm5>("Form5")->Check_otra_web),
                                 on);
  }
  // Returns the index of the selected service row, or -1 when nothing is selected.
  static int SelectedRow() {
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(
            gtk_tree_view_get_selection(GTK_TREE_VIEW(FindWindow<TForm5>("Form5")->VST_web)),
            &model, &iter)) {
      return -1;
    }
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    // The service list is flat, so the first index of the path is the row number.
    const int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
  }
};

TEST_F(AddEntryDialogTest, RequiredFieldsComeFirstAndARefusalKeepsTheInput) {
  const struct {
    const char* usuario;
    const char* email;
    const char* password;
    bool accepted;
  } cases[] = {
      {"", "", "clave", false},  // a password alone
      {"ana", "a@x.com", "", false},  {"", "", "", false},
      {"", "", " ", false},           {"ana", "", "clave", true},  // user name only
      {"", "a@x.com", "clave", true}, {"", "a@x.com", " ", true},  // one blank is a password
  };
  for (const auto& c : cases) {
    // The responder records every message box shown, so it is cleared here to let each case count
    // only its own boxes.
    responder_.boxes.clear();
    bool open_after = false;
    Rows kept;
    const std::optional<TData> added = InDialog([&] {
      Fill(c.usuario, c.email, c.password);
      // No service chosen: a refusal must not get as far as asking for one.
      if (c.accepted) SetCursorRow(FindWindow<TForm5>("Form5")->VST_web, 3);
      Press(FindWindow<TForm5>("Form5")->BT_AGREGAR_NUEVO_ITEM);
      // Read while still inside the dialog, because after a refusal the dialog must still be
      // modal.
      open_after = FindWindow<TForm5>("Form5")->ShowingModally();
      kept = {TextOf(FindWindow<TForm5>("Form5")->Edit_usuario),
              TextOf(ui::ComboEntry(FindWindow<TForm5>("Form5")->combo_email)),
              TextOf(FindWindow<TForm5>("Form5")->Edit_pass)};
    });
    // Joins the three inputs with "|" so that a failing expectation names its case.
    const std::string label = std::string(c.usuario) + "|" + c.email + "|" + c.password;
    EXPECT_EQ(added.has_value(), c.accepted) << label;
    if (c.accepted) {
      // An accepted entry must not raise any box at all.
      EXPECT_TRUE(responder_.boxes.empty()) << label;
      continue;
    }
    EXPECT_TRUE(open_after) << label;
    EXPECT_EQ(kept, (Rows{c.usuario, c.email, c.password})) << label;
    ASSERT_EQ(responder_.boxes.size(), 1u) << label;
    EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kMessage);
    EXPECT_EQ(responder_.boxes[0].text, kRequired);
  }
}

TEST_F(AddEntryDialogTest, AnAddedEntryHoldsTodayTheRowsIconAndTheTextsAsTyped) {
  WriteTestFile(emails_file, "a@x.com\nb@y.com\n");
  const std::optional<TData> added = InDialog([&] {
    SetCursorRow(FindWindow<TForm5>("Form5")->VST_web, 13);
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_usuario), " ana ");
    gtk_combo_box_set_active(GTK_COMBO_BOX(FindWindow<TForm5>("Form5")->combo_email), 1);  // picked
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pass), "c l a v e ");
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pregunta), "¿Mascota? ");
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_respuesta), " Firulais");
    ui::SetMemoText(FindWindow<TForm5>("Form5")->Memo_notas, "primera\n\n tercera ");
    // Enter in a field presses the default button (which shows itself pressed first).
    gtk_widget_activate(FindWindow<TForm5>("Form5")->Edit_pass);
    // Pressing is not immediate because the button first shows itself pressed, so the act waits
    // for the dialog to stop being modal before it returns.
    EXPECT_TRUE(WaitUntil([] { return !FindWindow<TForm5>("Form5")->ShowingModally(); }));
  });
  ASSERT_TRUE(added.has_value());
  // The fields follow TData's order. Every text keeps its spaces and blank lines exactly as typed,
  // the service name comes from catalogue row 13, and the last value is that same row index used
  // as the icon.
  const TData expected{"",
                       "Dropbox",
                       " ana ",
                       "b@y.com",
                       "c l a v e ",
                       "05/03/2024",
                       "primera\n\n tercera ",
                       "¿Mascota? ",
                       " Firulais",
                       13};
  EXPECT_EQ(*added, expected);
  EXPECT_TRUE(responder_.boxes.empty());
  // The dialog stays as Form5 until the next opening, without the secrets.
  ASSERT_NE(FindWindow<TForm5>("Form5"), nullptr);
  EXPECT_FALSE(FindWindow<TForm5>("Form5")->Visible());
  // Closing clears the password and the secret answer, although the dialog object stays alive.
  EXPECT_EQ(TextOf(FindWindow<TForm5>("Form5")->Edit_pass), "");
  EXPECT_EQ(TextOf(FindWindow<TForm5>("Form5")->Edit_respuesta), "");
}

// Checking Otra Web shows the site field and its label and disables the list while keeping its
// selection. The typed site wins over the selected Facebook row, and the icon is 30, one past the
// last catalogue index of 29.
TEST_F(AddEntryDialogTest, OtraWebWithGmailGivesTheTypedSiteAndIcon30AndKeepsItsText) {
  std::string kept_hidden;
  bool site_shown_when_checked = false, site_hidden_when_unchecked = false;
  bool list_disabled = false, selection_kept = false;
  const std::optional<TData> added = InDialog([&] {
    EXPECT_FALSE(gtk_widget_get_visible(FindWindow<TForm5>("Form5")->Edit_sitioweb));
    EXPECT_FALSE(gtk_widget_get_visible(FindWindow<TForm5>("Form5")->Label7));
    Fill("ana", "", "clave");
    SetCursorRow(FindWindow<TForm5>("Form5")->VST_web, 0);  // Facebook, to be ignored
    SetOtherWeb(true);
    site_shown_when_checked = gtk_widget_get_visible(FindWindow<TForm5>("Form5")->Edit_sitioweb) &&
                              gtk_widget_get_visible(FindWindow<TForm5>("Form5")->Label7);
    list_disabled = !gtk_widget_is_sensitive(FindWindow<TForm5>("Form5")->VST_web);
    selection_kept = SelectedRow() == 0;
    // Gmail is also catalogue row 2, yet when it is typed as a site it still gives icon 30, not 2.
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_sitioweb), "Gmail");
    SetOtherWeb(false);
    site_hidden_when_unchecked =
        !gtk_widget_get_visible(FindWindow<TForm5>("Form5")->Edit_sitioweb) &&
        !gtk_widget_get_visible(FindWindow<TForm5>("Form5")->Label7);
    EXPECT_TRUE(gtk_widget_is_sensitive(FindWindow<TForm5>("Form5")->VST_web));
    // Unchecking only hides the site field; its text must survive so it is there again when Otra
    // Web is checked.
    kept_hidden = TextOf(FindWindow<TForm5>("Form5")->Edit_sitioweb);
    SetOtherWeb(true);
    Press(FindWindow<TForm5>("Form5")->BT_AGREGAR_NUEVO_ITEM);
  });
  EXPECT_TRUE(site_shown_when_checked);
  EXPECT_TRUE(list_disabled);
  EXPECT_TRUE(selection_kept);
  EXPECT_TRUE(site_hidden_when_unchecked);
  EXPECT_EQ(kept_hidden, "Gmail");
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->servicio, "Gmail");
  EXPECT_EQ(added->imagen, 30);
}

// WCAG's contrast ratio of the text of `row` in the service list with its
// background, from the pixels on screen: the row's background is its right
// end, its text the pixel that stands out most from it.
double RowTextContrast(GtkWidget* list, int row) {
  // Relative luminance of one RGB pixel: each channel is scaled to 0–1, linearised with the sRGB
  // curve, and weighted 0.2126/0.7152/0.0722, so white gives 1 and black gives 0.
  auto luminance = [](const guchar* p) {
    auto linear = [](double c) {
      c /= 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
  };
  GdkRectangle area;
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_view_get_background_area(GTK_TREE_VIEW(list), path,
                                    gtk_tree_view_get_column(GTK_TREE_VIEW(list), 0), &area);
  gtk_tree_path_free(path);
  const int icon = ui::kServiceIconSize + 16;  // the text starts after the icon
  // Captures only the text part of the row from the tree's bin window. When the capture fails the
  // function returns 0, which makes any contrast expectation fail.
  GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(
      nullptr, gtk_tree_view_get_bin_window(GTK_TREE_VIEW(list)), nullptr, area.x + icon, area.y, 0,
      0, area.width - icon, area.height);
  if (shot == nullptr) return 0;
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  const int width = gdk_pixbuf_get_width(shot);
  const int height = gdk_pixbuf_get_height(shot);
  // The background is sampled at mid-height, two pixels in from the right end, where no text is
  // expected.
  const double background = luminance(pixels + (height / 2) * stride + (width - 2) * channels);
  // Starts at 1, the ratio of a colour against itself, so a row with no pixel that differs from
  // the background yields 1.
  double best = 1.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double l = luminance(pixels + y * stride + x * channels);
      // WCAG ratio of (lighter + 0.05) to (darker + 0.05): white on black gives 1.05 / 0.05 = 21.
      // Taking the maximum over all pixels picks the text pixel that stands out most.
      best = std::max(best, (std::max(l, background) + 0.05) / (std::min(l, background) + 0.05));
    }
  }
  g_object_unref(shot);
  return best;
}

TEST_F(AddEntryDialogTest, TheSelectedServiceReadsWhileOtraWebDisablesTheList) {
  double selected_disabled = 0, other_disabled = 0, selected_enabled = 0;
  InDialog([&] {
    ShowAndWait(FindWindow<TForm5>("Form5")->window());
    SetCursorRow(FindWindow<TForm5>("Form5")->VST_web, 4);  // Twitter
    SetOtherWeb(true);
    // RowTextContrast reads what is on screen, so pending redraws and events are flushed after
    // each state change and before any sampling.
    gdk_window_process_all_updates();
    DrainEvents(50);
    selected_disabled = RowTextContrast(FindWindow<TForm5>("Form5")->VST_web, 4);
    other_disabled = RowTextContrast(FindWindow<TForm5>("Form5")->VST_web, 3);
    SetOtherWeb(false);
    // The list gets the focus back so the selected row is measured in its focused, enabled state.
    gtk_widget_grab_focus(FindWindow<TForm5>("Form5")->VST_web);
    gdk_window_process_all_updates();
    DrainEvents(50);
    selected_enabled = RowTextContrast(FindWindow<TForm5>("Form5")->VST_web, 4);
  });
  // As legible as the other disabled rows, drawn in the theme's insensitive colours.
  EXPECT_GE(selected_disabled, 0.9 * other_disabled);
  // Besides matching the other disabled rows to within 10%, the selected row needs an absolute
  // ratio of at least 2.5.
  EXPECT_GE(selected_disabled, 2.5);
  // Enabled again, the selection has the theme's own colours back.
  EXPECT_GE(selected_enabled, 3.0);
}

TEST_F(AddEntryDialogTest, TabLeavesTheCommentsAndCtrlTabTypesATab) {
  const struct {
    guint key;
    guint state;
    const char* focus_after;  // accessible name; empty when the focus stays
    const char* comments_after;
  } cases[] = {
      {GDK_KEY_Tab, 0, "Agregar", "nota"},
      {GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, "Respuesta Secreta", "nota"},
      {GDK_KEY_Tab, GDK_CONTROL_MASK, "", "nota\t"},
  };
  for (const auto& c : cases) {
    MemoKeyOutcome outcome;
    InDialog([&] {
      ShowAndWait(FindWindow<TForm5>("Form5")->window());
      ui::SetMemoText(FindWindow<TForm5>("Form5")->Memo_notas, "nota");
      // The key is sent with the caret at the memo's end, so a tab that gets inserted lands after
      // "nota".
      outcome = PressKeyAtEndOfMemo(FindWindow<TForm5>("Form5")->window(),
                                    FindWindow<TForm5>("Form5")->Memo_notas, c.key, c.state);
    });
    // An empty focus_after means the focus must stay in the memo.
    EXPECT_EQ(outcome.focus, c.focus_after) << c.key << " " << c.state;
    EXPECT_EQ(outcome.text, c.comments_after) << c.key << " " << c.state;
  }
}

// Every field is filled, so only the missing site or the missing service can stop the entry. Each
// must give exactly one box of the listed kind and text and leave the dialog open.
TEST_F(AddEntryDialogTest, AMissingSiteOrServiceIsAskedForAndNothingIsAdded) {
  const struct {
    bool other_web;
    BoxKind kind;
    const char* text;
  } cases[] = {
      {true, BoxKind::kMessage, "Tienes que escribir un Sitio Web"},
      {false, BoxKind::kInformation, "Porfavor seleccione un Servicio Web..."},
  };
  for (const auto& c : cases) {
    responder_.boxes.clear();
    bool open_after = false;
    const std::optional<TData> added = InDialog([&] {
      Fill("ana", "a@x.com", "clave");
      SetOtherWeb(c.other_web);
      Press(FindWindow<TForm5>("Form5")->BT_AGREGAR_NUEVO_ITEM);
      open_after = FindWindow<TForm5>("Form5")->ShowingModally();
    });
    EXPECT_FALSE(added.has_value()) << c.text;
    EXPECT_TRUE(open_after) << c.text;
    ASSERT_EQ(responder_.boxes.size(), 1u) << c.text;
    EXPECT_EQ(responder_.boxes[0].kind, c.kind);
    EXPECT_EQ(responder_.boxes[0].text, c.text);
    // Form5 can still be found after InDialog because the dialog object outlives its closing; the
    // box must belong to the dialog, not to the main window.
    EXPECT_EQ(responder_.boxes[0].parent, FindWindow<TForm5>("Form5")->gtk_window());
  }
}

// Valid fields and a selected service are set first, so only the way of closing decides the
// outcome. Both ways must return no entry and leave Form5 hidden but still present.
TEST_F(AddEntryDialogTest, CancelAndTheFrameAddNothing) {
  for (bool by_frame : {false, true}) {
    const std::optional<TData> added = InDialog([&] {
      Fill("ana", "", "clave");
      SetCursorRow(FindWindow<TForm5>("Form5")->VST_web, 2);
      if (by_frame) {
        SendDeleteEvent(FindWindow<TForm5>("Form5")->window());
      } else {
        Press(FindWindow<TForm5>("Form5")->BT_CANCELAR_NUEVO_ITEM);
      }
    });
    EXPECT_FALSE(added.has_value()) << by_frame;
    EXPECT_FALSE(FindWindow<TForm5>("Form5")->Visible());
  }
}

TEST_F(AddEntryDialogTest, TheServiceListIsFilledOnceWithTheCatalogue) {
  int rows_at_open = 0, rows_after_options = 0, selected_after_options = -1;
  InDialog([&] {
    rows_at_open = RowCount(FindWindow<TForm5>("Form5")->VST_web);
    SetCursorRow(FindWindow<TForm5>("Form5")->VST_web, 7);
    // The dialog becomes active again when the options dialog closes.
    RunSoon([] { gtk_button_clicked(GTK_BUTTON(FindWindow<TForm7>("Form7")->BitBtn3)); });
    // BitBtn1 opens the options dialog modally and returns only after the queued click on its
    // BitBtn3 has closed it. Coming back reactivates Form5, and that must not refill the list,
    // since a refill would give 60 rows or lose the selection at row 7.
    Press(FindWindow<TForm5>("Form5")->BitBtn1);
    rows_after_options = RowCount(FindWindow<TForm5>("Form5")->VST_web);
    selected_after_options = SelectedRow();
  });
  EXPECT_EQ(rows_at_open, 30);
  EXPECT_EQ(rows_after_options, 30);
  EXPECT_EQ(selected_after_options, 7);
  // A new dialog is a fresh one, filled at its own first showing.
  TForm5 fresh;
  EXPECT_FALSE(fresh.ServiceListFilled());
  EXPECT_EQ(RowCount(fresh.VST_web), 0);
}

TEST_F(AddEntryDialogTest, EachRowShowsTheCatalogueNameAndIconOfItsPosition) {
  InDialog([&] {
    GtkTreeView* list = GTK_TREE_VIEW(FindWindow<TForm5>("Form5")->VST_web);
    GtkTreeViewColumn* column = gtk_tree_view_get_column(list, 0);
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    // The first cell is the icon and the second is the name; the code below relies on that order.
    ASSERT_EQ(g_list_length(cells), 2u);
    GObject* icon = G_OBJECT(cells->data);
    GObject* name = G_OBJECT(cells->next->data);
    g_list_free(cells);
    const struct {
      int row;
      const char* name;
    } rows[] = {{0, "Facebook"}, {2, "Gmail"}, {14, "Google Drive"}, {29, "Softonic"}};
    for (const auto& r : rows) {
      GtkTreeIter iter;
      ASSERT_TRUE(
          gtk_tree_model_iter_nth_child(gtk_tree_view_get_model(list), &iter, nullptr, r.row));
      // Applies the column's cell data for this row, so the renderers' properties hold what that
      // row would draw.
      gtk_tree_view_column_cell_set_cell_data(column, gtk_tree_view_get_model(list), &iter, FALSE,
                                              FALSE);
      gchar* text = nullptr;
      GdkPixbuf* picture = nullptr;
      g_object_get(name, "text", &text, nullptr);
      g_object_get(icon, "pixbuf", &picture, nullptr);
      EXPECT_STREQ(text, r.name);
      // Pointer equality: the pixbuf must be the very object that ServiceIcon returns for that
      // index.
      EXPECT_EQ(picture, ui::ServiceIcon(r.row)) << r.name;
      g_free(text);
      // g_object_get returns a copy of the text and an added reference to the pixbuf, so both are
      // released here.
      if (picture != nullptr) g_object_unref(picture);
    }
  });
}

TEST_F(AddEntryDialogTest, ARightClickSelectsTheRowUnderIt) {
  int selected = -1;
  InDialog([&] {
    ShowAndWait(FindWindow<TForm5>("Form5")->window());
    // Clicks at x 40 and y 4 * 30 + 15 = 135, the middle of row 4 with 30-pixel rows, in
    // bin-window coordinates.
    SendRightClick(
        FindWindow<TForm5>("Form5")->VST_web,
        gtk_tree_view_get_bin_window(GTK_TREE_VIEW(FindWindow<TForm5>("Form5")->VST_web)), 40,
        4 * 30 + 15);
    selected = SelectedRow();
  });
  EXPECT_EQ(selected, 4);
}

TEST_F(AddEntryDialogTest, TheEyeShowsThePasswordWhileDown) {
  std::vector<bool> visible;
  InDialog([&] {
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pass), "clave");
    for (int press = 0; press < 3; ++press) {
      visible.push_back(
          gtk_entry_get_visibility(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pass)));
      Press(FindWindow<TForm5>("Form5")->button_pass_add);
    }
    // The fourth value is the toggle's own state after three presses, an odd count, so it must be
    // active.
    visible.push_back(gtk_toggle_button_get_active(
        GTK_TOGGLE_BUTTON(FindWindow<TForm5>("Form5")->button_pass_add)));
    // Hidden text is masked with '*'.
    EXPECT_EQ(gtk_entry_get_invisible_char(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pass)),
              gunichar('*'));
  });
  EXPECT_EQ(visible, (std::vector<bool>{false, true, false, true}));
}

TEST_F(AddEntryDialogTest, GuardarInTheOptionsDialogReloadsTheChoicesAndKeepsTheText) {
  // A single stored address, so the combo starts with exactly one choice.
  WriteTestFile(emails_file, "viejo@x.com\n");
  Rows before, after_examples, after_empty;
  std::string text_after;
  GtkWindow* options_parent = nullptr;
  InDialog([&] {
    before = ui::ComboChoices(FindWindow<TForm5>("Form5")->combo_email);
    gtk_entry_set_text(GTK_ENTRY(ui::ComboEntry(FindWindow<TForm5>("Form5")->combo_email)),
                       "escrito@x.com");
    // Form7 opens modally from BitBtn1, so this closure is queued to run inside it. It records
    // Form7's parent, then presses BitBtn5, BitBtn4 and BitBtn3; the expectations show this leaves
    // the three example addresses as the choices.
    RunSoon([&] {
      options_parent = gtk_window_get_transient_for(FindWindow<TForm7>("Form7")->gtk_window());
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm7>("Form7")->BitBtn5));
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm7>("Form7")->BitBtn4));
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm7>("Form7")->BitBtn3));
    });
    Press(FindWindow<TForm5>("Form5")->BitBtn1);
    after_examples = ui::ComboChoices(FindWindow<TForm5>("Form5")->combo_email);
    text_after = TextOf(ui::ComboEntry(FindWindow<TForm5>("Form5")->combo_email));
    responder_.Script(GTK_RESPONSE_YES);  // to "Estas seguro de eliminar?"
    RunSoon([] {
      // Every address is selected before BitBtn2, so the confirmed delete empties the list. The
      // following BitBtn4 and BitBtn3 then leave no choices and an empty file, as the last two
      // expectations check.
      SetCursorRow(FindWindow<TForm7>("Form7")->ListBox1, 0);
      gtk_tree_selection_select_all(
          gtk_tree_view_get_selection(GTK_TREE_VIEW(FindWindow<TForm7>("Form7")->ListBox1)));
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm7>("Form7")->BitBtn2));
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm7>("Form7")->BitBtn4));
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm7>("Form7")->BitBtn3));
    });
    Press(FindWindow<TForm5>("Form5")->BitBtn1);
    after_empty = ui::ComboChoices(FindWindow<TForm5>("Form5")->combo_email);
  });
  EXPECT_EQ(before, Rows{"viejo@x.com"});
  EXPECT_EQ(options_parent, FindWindow<TForm5>("Form5")->gtk_window());
  EXPECT_EQ(after_examples,
            (Rows{"ejemplo_1@gmail.com", "ejemplo_2@hotmail.com", "ejemplo_3@yahoo.com"}));
  // Reloading the choices must not overwrite the address typed into the entry.
  EXPECT_EQ(text_after, "escrito@x.com");
  EXPECT_TRUE(after_empty.empty());
  EXPECT_EQ(ReadTestFile(emails_file), "");
}

TEST_F(AddEntryDialogTest, AnUnreadableEmailFileIsReportedAndTheDialogDoesNotOpen) {
  // A folder in place of the e-mail file makes reading it fail with EISDIR. The dialog must report
  // that error's text in an error box and never create Form5.
  ASSERT_EQ(::mkdir(emails_file.c_str(), 0700), 0);
  EXPECT_FALSE(OpenAddEntryDialog(*owner_).has_value());  // returns at once
  EXPECT_EQ(FindWindow<TForm5>("Form5"), nullptr);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kError);
  EXPECT_NE(responder_.boxes[0].text.find(std::strerror(EISDIR)), std::string::npos);
}

TEST_F(AddEntryDialogTest, LooksAsDrawn) {
  InDialog([&] {
    ShowAndWait(FindWindow<TForm5>("Form5")->window());
    GtkWindow* window = FindWindow<TForm5>("Form5")->gtk_window();
    EXPECT_EQ(SelectedRow(), -1);  // nothing chosen for the user, focus or not
    EXPECT_TRUE(gtk_widget_has_focus(FindWindow<TForm5>("Form5")->VST_web));
    EXPECT_STREQ(gtk_window_get_title(window), "AGREGAR NUEVO ITEM...");
    EXPECT_FALSE(gtk_window_get_resizable(window));
    EXPECT_TRUE(gtk_window_get_modal(window));
    // A column wider than drawn, on the right, for the dice and the strength word.
    EXPECT_EQ(AllocationOf(FindWindow<TForm5>("Form5")->window()), (Box{0, 0, 700, 490}));
    EXPECT_TRUE(SameColour(
        gtk_widget_get_style(FindWindow<TForm5>("Form5")->Panel1)->bg[GTK_STATE_NORMAL], 0xFFF8C6));
    const struct {
      GtkWidget* widget;
      Box box;
    } placed[] = {
        {FindWindow<TForm5>("Form5")->VST_web_scroll, {24, 40, 225, 376}},
        {FindWindow<TForm5>("Form5")->Check_otra_web, {24, 424, 134, 22}},
        {FindWindow<TForm5>("Form5")->Edit_usuario, {378, 40, 240, 28}},
        {FindWindow<TForm5>("Form5")->combo_email, {378, 72, 213, 30}},
        {FindWindow<TForm5>("Form5")->BitBtn1, {592, 72, 26, 26}},
        {FindWindow<TForm5>("Form5")->Edit_pass, {378, 104, 213, 28}},
        {FindWindow<TForm5>("Form5")->button_pass_add, {592, 104, 27, 26}},
        {FindWindow<TForm5>("Form5")->button_generar_pass, {623, 104, 27, 26}},
        {FindWindow<TForm5>("Form5")->strength_pass.bar, {378, 132, 241, 3}},
        {FindWindow<TForm5>("Form5")->strength_pass.word, {624, 126, 72, 15}},
        {FindWindow<TForm5>("Form5")->Edit_pregunta, {378, 192, 240, 28}},
        {FindWindow<TForm5>("Form5")->Edit_respuesta, {378, 232, 240, 28}},
        {FindWindow<TForm5>("Form5")->Memo_notas_scroll, {378, 280, 240, 136}},
        {FindWindow<TForm5>("Form5")->BT_AGREGAR_NUEVO_ITEM, {328, 432, 178, 40}},
        {FindWindow<TForm5>("Form5")->BT_CANCELAR_NUEVO_ITEM, {512, 432, 106, 40}},
    };
    for (const auto& p : placed) {
      EXPECT_EQ(AllocationOf(p.widget), p.box) << ui::AccessibleName(p.widget);
    }
    // Labels end just left of their fields, never over the service list.
    for (GtkWidget* label :
         {FindWindow<TForm5>("Form5")->Label11, FindWindow<TForm5>("Form5")->Label2,
          FindWindow<TForm5>("Form5")->Label3, FindWindow<TForm5>("Form5")->Label9,
          FindWindow<TForm5>("Form5")->Label10, FindWindow<TForm5>("Form5")->Label8}) {
      const Box box = AllocationOf(label);
      // The 12-pixel window from 366 to 378 lets a label end slightly before the fields at x 378
      // without overlapping them.
      EXPECT_LE(box.x + box.width, 378) << gtk_label_get_text(GTK_LABEL(label));
      EXPECT_GT(box.x + box.width, 366) << gtk_label_get_text(GTK_LABEL(label));
      // 24 + 225 is the right edge of the service list, taken from its placed box above.
      EXPECT_GE(box.x, 24 + 225) << gtk_label_get_text(GTK_LABEL(label));
    }
    EXPECT_EQ(gtk_window_get_default_widget(window),
              FindWindow<TForm5>("Form5")->BT_AGREGAR_NUEVO_ITEM);
    // The Agregar button uses the stock OK item, so its label is the stock id with use-stock
    // turned on.
    EXPECT_STREQ(
        gtk_button_get_label(GTK_BUTTON(FindWindow<TForm5>("Form5")->BT_AGREGAR_NUEVO_ITEM)),
        GTK_STOCK_OK);
    EXPECT_TRUE(
        gtk_button_get_use_stock(GTK_BUTTON(FindWindow<TForm5>("Form5")->BT_AGREGAR_NUEVO_ITEM)));
    GtkTreeView* list = GTK_TREE_VIEW(FindWindow<TForm5>("Form5")->VST_web);
    EXPECT_FALSE(gtk_tree_view_get_headers_visible(list));
    EXPECT_EQ(gtk_tree_selection_get_mode(gtk_tree_view_get_selection(list)), GTK_SELECTION_SINGLE);
    GdkRectangle row;
    GtkTreePath* first = gtk_tree_path_new_first();
    gtk_tree_view_get_background_area(list, first, nullptr, &row);
    gtk_tree_path_free(first);
    // The first row is 30 pixels high, the same row step that the right-click test uses to aim at
    // row 4.
    EXPECT_EQ(row.height, 30);
    EXPECT_EQ(FontPixels(FindWindow<TForm5>("Form5")->VST_web), 16);
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pass)));
    EXPECT_EQ(gtk_scrolled_window_get_shadow_type(
                  GTK_SCROLLED_WINDOW(FindWindow<TForm5>("Form5")->Memo_notas_scroll)),
              GTK_SHADOW_IN);
    // Each named widget must be reachable by its accessible name somewhere inside the dialog.
    for (const char* name :
         {"Seleccione un Servicio Web:", "Servicios Web", "Otra Web...", "Importante llenar (*)",
          "Usuario", "Email", "Opciones de emails", "Contraseña", "Mostrar contraseña", "Sitio Web",
          "Pregunta Secreta", "Respuesta Secreta", "Comentarios", "Agregar", "Cancelar"}) {
      EXPECT_NE(FindByAccessibleName(FindWindow<TForm5>("Form5")->window(), name), nullptr) << name;
    }
  });
}

}  // namespace
}  // namespace pivra::test
