// The edit-entry dialog: what it shows, what OK writes back, what Cancel and
// the frame leave alone, and that it is gone afterwards.
#include <gdk/gdkkeysyms.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "dialog_test_support.h"
#include "ui/dialogs/edit_entry_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/kit/widgets.h"

namespace pivra::test {
namespace {

using ui::BoxKind;
using Rows = std::vector<std::string>;

const TData kEntry{"columna",    "Gmail",    "ana",       "ana@x.com", "clave",
                   "01/02/2023", "uno\ndos", "¿Mascota?", "Firulais",  2};

// Fixture for the edit-entry dialog. Form6 is looked up by name on every use because
// RunEditEntryDialog creates the dialog and removes it when it closes, so no pointer to it
// outlives a run.
class EditEntryDialogTest : public DialogTest {
 protected:
  // Runs the edit of `entry` with `act` inside the dialog; cancels it if
  // `act` left it open.
  std::optional<TData> Edit(const TData& entry, std::function<void()> act) {
    // Stays empty unless RunEditEntryDialog returns a value, so any way of closing other than OK
    // leaves the result as std::nullopt.
    std::optional<TData> edited;
    // The first callable runs the modal dialog, the second is the test's action, and the third is
    // the cleanup. The cleanup presses Cancel only when Form6 still exists and is showing modally,
    // so an action that already closed the dialog is not followed by a second close.
    WhileShown([&] { edited = RunEditEntryDialog(*owner_, entry); }, std::move(act),
               [] {
                 if (FindWindow<TForm6>("Form6") != nullptr &&
                     FindWindow<TForm6>("Form6")->ShowingModally())
                   Press(FindWindow<TForm6>("Form6")->BT_CANCELAR_EDITAR);
               });
    return edited;
  }
  // Emitting "clicked" runs the button's handlers as a click would, without synthesising pointer
  // events.
  static void Press(GtkWidget* button) { gtk_button_clicked(GTK_BUTTON(button)); }
  // The email control is a combo with an entry, and its text is read and written through that
  // entry.
  static GtkWidget* EmailField() {
    return ui::ComboEntry(FindWindow<TForm6>("Form6")->combo_EMAIL_EDITAR);
  }
  // The six account fields as the controls hold them.
  static Rows Shown() {
    return {TextOf(FindWindow<TForm6>("Form6")->Edit_USUARIO_EDITAR),
            TextOf(EmailField()),
            TextOf(FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR),
            ui::MemoText(FindWindow<TForm6>("Form6")->Memo_NOTAS_EDITAR),
            TextOf(FindWindow<TForm6>("Form6")->Edit_pregunta_EDITAR),
            TextOf(FindWindow<TForm6>("Form6")->Edit_respuesta_EDITAR)};
  }
  // `texts` must hold at least six rows, in the order Shown returns them; row 3 goes into the
  // comments memo through SetMemoText.
  static void Type(const Rows& texts) {
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_USUARIO_EDITAR),
                       texts[0].c_str());
    gtk_entry_set_text(GTK_ENTRY(EmailField()), texts[1].c_str());
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR), texts[2].c_str());
    ui::SetMemoText(FindWindow<TForm6>("Form6")->Memo_NOTAS_EDITAR, texts[3]);
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_pregunta_EDITAR),
                       texts[4].c_str());
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_respuesta_EDITAR),
                       texts[5].c_str());
  }
};

// kEntry fills every field with a distinct value, so a mismatch shows which control was wrongly
// filled or written back.
TEST_F(EditEntryDialogTest, ShowsTheEntryAndOkWritesTheSixFieldsAndEmptiesColumna0) {
  WriteTestFile(emails_file, "a@x.com\nb@y.com\n");
  Rows shown, choices;
  std::string heading;
  const std::optional<TData> edited = Edit(kEntry, [&] {
    heading = gtk_label_get_text(GTK_LABEL(FindWindow<TForm6>("Form6")->Label15));
    shown = Shown();
    choices = ui::ComboChoices(FindWindow<TForm6>("Form6")->combo_EMAIL_EDITAR);
    // Leading and trailing blanks, empty strings and a trailing newline are typed so the result
    // shows the text is kept verbatim, with no trimming and no refusal of empties.
    Type({" eva ", "b@y.com", "", "tres\ncuatro\n", "", " ¿Color? "});
    Press(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS);
  });
  EXPECT_EQ(heading, "Gmail");
  EXPECT_EQ(shown, (Rows{"ana", "ana@x.com", "clave", "uno\ndos", "¿Mascota?", "Firulais"}));
  // The entry's address is shown although it is not among the choices.
  EXPECT_EQ(choices, (Rows{"a@x.com", "b@y.com"}));
  ASSERT_TRUE(edited.has_value());
  // Only the six edited fields take the typed text; the service, the date and the final number
  // pass through unchanged, and columna0 is emptied.
  const TData expected{"",           "Gmail",          " eva ", "b@y.com",   "",
                       "01/02/2023", "tres\ncuatro\n", "",      " ¿Color? ", 2};
  EXPECT_EQ(*edited, expected);
  EXPECT_EQ(FindWindow<TForm6>("Form6"), nullptr);
  EXPECT_TRUE(responder_.boxes.empty());
}

// An OK with nothing typed still returns a value, and that value differs from the input only in
// columna0.
TEST_F(EditEntryDialogTest, OkWithoutChangesStillEmptiesColumna0) {
  const std::optional<TData> edited = Edit(kEntry, [] {
    gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS));
  });
  TData expected = kEntry;
  expected.columna0 = "";
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(*edited, expected);
}

TEST_F(EditEntryDialogTest, CancelTheFrameAndEscapeChangeNothingAndTheDialogIsGone) {
  // Each way of closing gets a fresh run of the dialog, and `way` is streamed into every
  // expectation so a failure names the way.
  for (const char* way : {"Cancel", "frame", "Escape"}) {
    bool was_current = false;
    const std::optional<TData> edited = Edit(kEntry, [&] {
      // Recorded before closing, so the loop shows a dialog that was really shown and then closed,
      // not one that never opened.
      was_current =
          FindWindow<TForm6>("Form6") != nullptr && FindWindow<TForm6>("Form6")->Visible();
      // Every field is changed before closing, so any typed text reaching the result would make
      // `edited` non-empty.
      Type({"x", "x", "x", "x", "x", "x"});
      if (way == std::string("frame")) {
        // A delete event on the window is what closing from the frame sends.
        SendDeleteEvent(FindWindow<TForm6>("Form6")->window());
      } else if (way == std::string("Escape")) {
        // Wherever the focus is: the comments field takes other keys itself.
        gtk_widget_grab_focus(FindWindow<TForm6>("Form6")->Memo_NOTAS_EDITAR);
        SendKey(FindWindow<TForm6>("Form6")->window(), GDK_KEY_Escape);
        // Escape must end the modal run at once, while the action is still running.
        EXPECT_FALSE(FindWindow<TForm6>("Form6")->ShowingModally());
      } else {
        Press(FindWindow<TForm6>("Form6")->BT_CANCELAR_EDITAR);
      }
    });
    EXPECT_TRUE(was_current) << way;
    EXPECT_FALSE(edited.has_value()) << way;
    EXPECT_EQ(FindWindow<TForm6>("Form6"), nullptr) << way;
  }
}

// Checks keys pressed at the end of the comments memo. Tab moves on to OK, Shift+Tab (delivered as
// ISO_Left_Tab with Shift) moves back to the answer field, and Ctrl+Tab inserts a tab character
// while the focus stays.
TEST_F(EditEntryDialogTest, TabLeavesTheCommentsAndCtrlTabTypesATab) {
  const struct {
    guint key;
    guint state;
    const char* focus_after;  // accessible name; empty when the focus stays
    const char* comments_after;
  } cases[] = {
      {GDK_KEY_Tab, 0, "Actualizar datos", "uno\ndos"},
      {GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, "Respuesta Secreta", "uno\ndos"},
      {GDK_KEY_Tab, GDK_CONTROL_MASK, "", "uno\ndos\t"},
  };
  for (const auto& c : cases) {
    MemoKeyOutcome outcome;
    Edit(kEntry, [&] {
      ShowAndWait(FindWindow<TForm6>("Form6")->window());
      outcome = PressKeyAtEndOfMemo(FindWindow<TForm6>("Form6")->window(),
                                    FindWindow<TForm6>("Form6")->Memo_NOTAS_EDITAR, c.key, c.state);
    });
    // An empty focus_after is compared against the focus name reported when the focus stays in the
    // memo.
    EXPECT_EQ(outcome.focus, c.focus_after) << c.key << " " << c.state;
    EXPECT_EQ(outcome.text, c.comments_after) << c.key << " " << c.state;
  }
}

TEST_F(EditEntryDialogTest, AFieldThatIsNotUtf8KeepsItsBytesUnlessItIsChanged) {
  TData latin1 = kEntry;
  latin1.password = "\xE9t\xE9";  // "été" in Latin-1
  // Unlike the password, the user field is overwritten with valid UTF-8 text before OK.
  latin1.usuario = "Jos\xE9";
  std::string shown_password;
  const std::optional<TData> edited = Edit(latin1, [&] {
    shown_password = TextOf(FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR);
    gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_USUARIO_EDITAR), "José");
    Press(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS);
  });
  // The entry shows a replacement character for each byte that is not UTF-8.
  EXPECT_EQ(shown_password, "\uFFFDt\uFFFD");
  ASSERT_TRUE(edited.has_value());
  // The untouched password comes back with its original bytes, not with the replacement text
  // shown, while the changed user field returns the typed UTF-8 text.
  EXPECT_EQ(edited->password, "\xE9t\xE9");
  EXPECT_EQ(edited->usuario, "José");
}

TEST_F(EditEntryDialogTest, TheEyeShowsThePasswordWhileDownAndStartsUp) {
  std::vector<bool> visible;
  Edit(kEntry, [&] {
    EXPECT_FALSE(gtk_toggle_button_get_active(
        GTK_TOGGLE_BUTTON(FindWindow<TForm6>("Form6")->button_pass_editar)));
    // Visibility is recorded before each of three presses, so the vector is the state at start,
    // after one press and after two.
    for (int press = 0; press < 3; ++press) {
      visible.push_back(
          gtk_entry_get_visibility(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR)));
      Press(FindWindow<TForm6>("Form6")->button_pass_editar);
    }
    EXPECT_EQ(
        gtk_entry_get_invisible_char(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR)),
        gunichar('*'));
  });
  EXPECT_EQ(visible, (std::vector<bool>{false, true, false}));
}

// BitBtn1 opens the options dialog Form7 modally, and the edit dialog's email choices must be
// reloaded after it closes.
TEST_F(EditEntryDialogTest, GuardarFromItsOptionsDialogReloadsItsChoices) {
  Rows choices;
  std::string text;
  GtkWindow* options_parent = nullptr;
  GtkWindow* edit_window = nullptr;
  Edit(kEntry, [&] {
    edit_window = FindWindow<TForm6>("Form6")->gtk_window();
    // Queued before pressing BitBtn1, because that press does not return until Form7 closes; the
    // queued callback is what works and closes Form7 meanwhile.
    RunSoon([&] {
      options_parent = gtk_window_get_transient_for(FindWindow<TForm7>("Form7")->gtk_window());
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm7>("Form7")->BitBtn5));
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm7>("Form7")->BitBtn4));
      gtk_button_clicked(GTK_BUTTON(FindWindow<TForm7>("Form7")->BitBtn3));
    });
    Press(FindWindow<TForm6>("Form6")->BitBtn1);
    choices = ui::ComboChoices(FindWindow<TForm6>("Form6")->combo_EMAIL_EDITAR);
    text = TextOf(EmailField());
  });
  // Form7 must be transient for the edit dialog, not for the owner window.
  EXPECT_EQ(options_parent, edit_window);
  EXPECT_EQ(choices, (Rows{"ejemplo_1@gmail.com", "ejemplo_2@hotmail.com", "ejemplo_3@yahoo.com"}));
  // Reloading the choices leaves the address already in the email field untouched.
  EXPECT_EQ(text, "ana@x.com");
  // The edit dialog is gone, and saving the list reported nothing.
  EXPECT_EQ(FindWindow<TForm6>("Form6"), nullptr);
  EXPECT_TRUE(responder_.boxes.empty());
}

TEST_F(EditEntryDialogTest, AnUnreadableEmailFileIsReportedAndNothingChanges) {
  // A directory at the emails file's path makes reading it fail with EISDIR.
  ASSERT_EQ(::mkdir(emails_file.c_str(), 0700), 0);
  // The dialog is never shown, so no WhileShown is needed and the call returns without a value.
  EXPECT_FALSE(RunEditEntryDialog(*owner_, kEntry).has_value());  // returns at once
  EXPECT_EQ(FindWindow<TForm6>("Form6"), nullptr);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kError);
  // The error box belongs to the owner, since no edit dialog exists to be its parent.
  EXPECT_EQ(responder_.boxes[0].parent, owner_->gtk_window());
  EXPECT_NE(responder_.boxes[0].text.find(std::strerror(EISDIR)), std::string::npos);
}

// Checks window properties, exact widget allocations as {x, y, width, height}, fonts, colours,
// stock labels and accessible names.
TEST_F(EditEntryDialogTest, LooksAsDrawn) {
  Edit(kEntry, [&] {
    ShowAndWait(FindWindow<TForm6>("Form6")->window());
    GtkWindow* window = FindWindow<TForm6>("Form6")->gtk_window();
    EXPECT_STREQ(gtk_window_get_title(window), "Pivra 1.3");
    EXPECT_FALSE(gtk_window_get_resizable(window));
    EXPECT_TRUE(gtk_window_get_modal(window));
    EXPECT_EQ(gtk_window_get_transient_for(window), owner_->gtk_window());
    // A column wider than drawn, on the right, for the dice and the strength word.
    EXPECT_EQ(AllocationOf(FindWindow<TForm6>("Form6")->window()), (Box{0, 0, 490, 490}));
    EXPECT_TRUE(SameColour(
        gtk_widget_get_style(FindWindow<TForm6>("Form6")->Panel1)->bg[GTK_STATE_NORMAL], 0xD4F6FA));
    const struct {
      GtkWidget* widget;
      Box box;
    } placed[] = {
        {FindWindow<TForm6>("Form6")->Edit_USUARIO_EDITAR, {144, 56, 264, 25}},
        {FindWindow<TForm6>("Form6")->combo_EMAIL_EDITAR, {144, 88, 228, 25}},
        {FindWindow<TForm6>("Form6")->BitBtn1, {373, 88, 35, 30}},
        {FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR, {144, 120, 228, 25}},
        {FindWindow<TForm6>("Form6")->button_pass_editar, {373, 120, 35, 28}},
        {FindWindow<TForm6>("Form6")->button_generar_pass, {411, 120, 35, 28}},
        {FindWindow<TForm6>("Form6")->strength_pass.bar, {144, 152, 264, 3}},
        {FindWindow<TForm6>("Form6")->strength_pass.word, {412, 146, 74, 15}},
        {FindWindow<TForm6>("Form6")->Edit_pregunta_EDITAR, {144, 176, 264, 25}},
        {FindWindow<TForm6>("Form6")->Edit_respuesta_EDITAR, {144, 216, 264, 25}},
        {FindWindow<TForm6>("Form6")->Memo_NOTAS_EDITAR_scroll, {144, 264, 264, 144}},
        {FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS, {45, 424, 211, 45}},
        {FindWindow<TForm6>("Form6")->BT_CANCELAR_EDITAR, {261, 424, 123, 45}},
    };
    for (const auto& p : placed) EXPECT_EQ(AllocationOf(p.widget), p.box);
    const Box heading = AllocationOf(FindWindow<TForm6>("Form6")->Label8);
    EXPECT_EQ(heading.x, 64);
    EXPECT_EQ(heading.y, 8);
    // The service name stands at 248, or after the heading and a blank where
    // the desktop's font makes the heading longer than drawn.
    const Box service = AllocationOf(FindWindow<TForm6>("Form6")->Label15);
    // The heading text's rendered width in pixels, which depends on the desktop font.
    int heading_text = 0;
    pango_layout_get_pixel_size(
        gtk_label_get_layout(GTK_LABEL(FindWindow<TForm6>("Form6")->Label8)), &heading_text,
        nullptr);
    // The service label must start at 248 at the least, and at least 4 pixels after the heading
    // text ends.
    EXPECT_GE(service.x, 248);
    EXPECT_GE(service.x, heading.x + heading_text + 4);
    // Example: heading at x 64 with text 150 wide ends at 218, plus 4 gives 222, which is at most
    // 248, so the service label must sit at exactly 248. With text 190 wide the sum is 258, and
    // only x of 258 or more is required.
    if (heading.x + heading_text + 4 <= 248) {
      EXPECT_EQ(service.x, 248);
    }
    EXPECT_EQ(service.y, 11);
    EXPECT_EQ(FontPixels(FindWindow<TForm6>("Form6")->Label8), 20);
    EXPECT_EQ(FontPixels(FindWindow<TForm6>("Form6")->Label15), 19);
    EXPECT_TRUE(
        SameColour(gtk_widget_get_style(FindWindow<TForm6>("Form6")->Label15)->fg[GTK_STATE_NORMAL],
                   0x1E8C2E));
    // OK is the window's default widget.
    EXPECT_EQ(gtk_window_get_default_widget(window),
              FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS)),
                 GTK_STOCK_OK);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_CANCELAR_EDITAR)),
                 GTK_STOCK_CANCEL);
    // Every named control must be reachable by its accessible name somewhere under the window.
    for (const char* name : {"EDITAR DATOS de:", "Servicio", "Usuario:", "Usuario",
                             "Email:", "Email", "Opciones de emails", "Contraseña:", "Contraseña",
                             "Mostrar contraseña", "Pregunta Secreta", "Respuesta Secreta",
                             "Comentarios:", "Comentarios", "Actualizar datos", "Cancelar"}) {
      EXPECT_NE(FindByAccessibleName(FindWindow<TForm6>("Form6")->window(), name), nullptr) << name;
    }
  });
}

}  // namespace
}  // namespace pivra::test
