// The password generator window and the strength shown as one types: what
// "Usar" and "Cancelar" leave in the password field, the words shown in the
// add, edit and new-user windows, and that nothing reaches the clipboard
// unless asked to.
#include <string>

#include "dialog_test_support.h"
#include "ui/dialogs/add_entry_dialog.h"
#include "ui/dialogs/edit_entry_dialog.h"
#include "ui/dialogs/password_generator_dialog.h"
#include "ui/kit/widgets.h"
#include "ui/windows/login_window.h"
#include "ui/windows/new_user_window.h"

namespace pivra::test {
namespace {

// With lower case and symbols off, every generated character must come from these two sets,
// leaving out "I", "O", "0" and "1".
const std::string kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kDigits = "0123456789";

std::string Word(const ui::StrengthMeter& meter) {
  return gtk_label_get_text(GTK_LABEL(meter.word));
}

// Returns the accessible description, or "" when ATK has none, since a std::string cannot be built
// from a null pointer.
std::string Description(GtkWidget* widget) {
  const char* text = atk_object_get_description(gtk_widget_get_accessible(widget));
  return text != nullptr ? text : "";
}

bool Active(GtkWidget* toggle) {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle)) == TRUE;
}

void SetActive(GtkWidget* toggle, bool on) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), on ? TRUE : FALSE);
}

// Whether `secret` is anywhere in the clipboard or the X selection (the
// focused length field may well have put its own text in the selection).
bool InAClipboard(const std::string& secret) {
  for (GdkAtom which : {GDK_SELECTION_CLIPBOARD, GDK_SELECTION_PRIMARY}) {
    // Both the clipboard and the primary selection are read synchronously, and each text is freed
    // with g_free. Any substring match counts, since the selection may hold other text around the
    // secret.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(which));
    const bool found = text != nullptr && std::string(text).find(secret) != std::string::npos;
    g_free(text);
    if (found) return true;
  }
  return false;
}

// The opener is ignored: the generator is found by its window name alone, whichever window opened
// it.
TPasswordGenerator* GeneratorOf(const TForm& /*opener*/) {
  return FindWindow<TPasswordGenerator>("PasswordGenerator");
}

class PasswordToolsTest : public DialogTest {
 protected:
  // A masked password field on the owner window, as the dialogs have.
  void SetUp() override {
    DialogTest::SetUp();
    field_ = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(field_), FALSE);
    // A known starting text, so a test can tell whether the generator changed the field.
    gtk_entry_set_text(GTK_ENTRY(field_), "anterior");
    gtk_container_add(GTK_CONTAINER(owner_->window()), field_);
  }
  // Runs the generator for field_ with `act` inside it; cancels if still open.
  bool Generate(std::function<void()> act) {
    bool used = false;
    // Returns what RunPasswordGenerator returned. The closer presses Cancelar only while the
    // generator is still modal, since the actions may already have used or closed it.
    WhileShown([&] { used = RunPasswordGenerator(*owner_, field_, ""); }, std::move(act),
               [this] {
                 TPasswordGenerator* g = Generator();
                 if (g != nullptr && g->ShowingModally())
                   gtk_button_clicked(GTK_BUTTON(g->button_cancel));
               });
    return used;
  }
  // The generator the owner opened last.
  TPasswordGenerator* Generator() const { return GeneratorOf(*owner_); }
  // Returns the text of the generator's password entry, which is the preview being offered.
  std::string Preview() const { return gtk_entry_get_text(GTK_ENTRY(Generator()->password)); }

  GtkWidget* field_ = nullptr;
};

// Checks the defaults: length 20 within 8 to 128, all four character groups on, look-alikes
// allowed, and a monospace, non-selectable preview rated "Muy fuerte". button_other gives a
// different password. Length 8 with only upper case and digits, and look-alikes avoided, gives 8
// characters from those sets.
TEST_F(PasswordToolsTest, GeneratorStartsWithTheDefaultsAndFollowsItsOptions) {
  std::string first, other, eight;
  bool use_when_none = true;
  std::string hint_when_none;
  const bool used = Generate([&] {
    TPasswordGenerator* g = Generator();
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(gtk_window_get_title(g->gtk_window()), "Generar contraseña");
    EXPECT_TRUE(gtk_window_get_modal(g->gtk_window()));
    EXPECT_EQ(gtk_window_get_transient_for(g->gtk_window()), owner_->gtk_window());
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(g->spin_length)), 20);
    GtkAdjustment* range = gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(g->spin_length));
    EXPECT_EQ(gtk_adjustment_get_lower(range), 8);
    EXPECT_EQ(gtk_adjustment_get_upper(range), 128);
    for (GtkWidget* check : {g->check_upper, g->check_lower, g->check_digits, g->check_symbols}) {
      EXPECT_TRUE(Active(check)) << ui::AccessibleName(check);
    }
    EXPECT_FALSE(Active(g->check_look_alike));
    EXPECT_STREQ(ui::AccessibleName(g->check_look_alike), "evitar caracteres parecidos");
    const PangoFontDescription* font = gtk_widget_get_style(g->preview)->font_desc;
    EXPECT_STREQ(pango_font_description_get_family(font), "Monospace");
    EXPECT_FALSE(gtk_label_get_selectable(GTK_LABEL(g->preview)));
    first = Preview();
    EXPECT_EQ(Word(g->meter), "Muy fuerte");

    gtk_button_clicked(GTK_BUTTON(g->button_other));
    other = Preview();

    gtk_spin_button_set_value(GTK_SPIN_BUTTON(g->spin_length), 8);
    SetActive(g->check_lower, false);
    SetActive(g->check_symbols, false);
    SetActive(g->check_look_alike, true);
    eight = Preview();

    SetActive(g->check_upper, false);
    SetActive(g->check_digits, false);
    // With no group left, Usar is disabled, the hint asks for a group and the preview is empty;
    // Cancelar then makes the run return false.
    use_when_none = gtk_widget_is_sensitive(g->button_use);
    hint_when_none = gtk_label_get_text(GTK_LABEL(g->label_message));
    EXPECT_EQ(Preview(), "");
    gtk_button_clicked(GTK_BUTTON(g->button_cancel));
  });
  EXPECT_FALSE(used);
  EXPECT_EQ(first.size(), 20u);
  EXPECT_NE(first, other);
  ASSERT_EQ(eight.size(), 8u);
  for (char c : eight) {
    EXPECT_TRUE((kUpper + kDigits).find(c) != std::string::npos &&
                std::string("IO01").find(c) == std::string::npos)
        << eight;
  }
  EXPECT_FALSE(use_when_none);
  EXPECT_EQ(hint_when_none, "Elija al menos un grupo de caracteres.");
  EXPECT_EQ(TextOf(field_), "anterior");  // Cancelar leaves the field alone
  EXPECT_FALSE(Generator()->Visible());
  EXPECT_EQ(Preview(), "");  // the closed window keeps no password
}

TEST_F(PasswordToolsTest, UsarPutsThePreviewInTheFieldKeepingItsMaskAndNothingInTheClipboard) {
  std::string shown;
  const bool used = Generate([&] {
    shown = Preview();
    // Usar makes the run return true and puts the preview in the field, which stays masked.
    // Neither the clipboard nor the selection holds the password afterwards.
    gtk_button_clicked(GTK_BUTTON(Generator()->button_use));
  });
  EXPECT_TRUE(used);
  EXPECT_EQ(TextOf(field_), shown);
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(field_)));
  ASSERT_FALSE(shown.empty());
  EXPECT_FALSE(InAClipboard(shown));
  // Escape and the frame cancel as "Cancelar" does.
  EXPECT_FALSE(Generate([this] { SendDeleteEvent(Generator()->window()); }));
  EXPECT_EQ(TextOf(field_), shown);
}

// The dice beside each dialog's password field, and the strength under it.
TEST_F(PasswordToolsTest, AddDialogDiceAndStrength) {
  std::vector<std::string> words;
  std::string description, generated;
  WhileShown(
      [&] { OpenAddEntryDialog(*owner_); },
      [&] {
        EXPECT_STREQ(ui::AccessibleName(FindWindow<TForm5>("Form5")->button_generar_pass),
                     "Generar contraseña");
        // Before anything is typed, the bar shows no step (-1) and the word is empty. "123456" is
        // rated "Muy débil" and "zqwertolpvx" "Aceptable"; the same text drops to "Muy débil" once
        // it is also the entry's user name.
        EXPECT_EQ(ui::ShownStrengthStep(FindWindow<TForm5>("Form5")->strength_pass.bar), -1);
        words.push_back(Word(FindWindow<TForm5>("Form5")->strength_pass));
        gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pass), "123456");
        words.push_back(Word(FindWindow<TForm5>("Form5")->strength_pass));
        description = Description(FindWindow<TForm5>("Form5")->strength_pass.bar);
        // The entry's own user name as password.
        gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pass), "zqwertolpvx");
        words.push_back(Word(FindWindow<TForm5>("Form5")->strength_pass));
        gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_usuario), "zqwertolpvx");
        words.push_back(Word(FindWindow<TForm5>("Form5")->strength_pass));
        // Queued before the dice are clicked, because the click returns only when the modal
        // generator closes. It records the preview and presses Usar, so the field gets that
        // 20-character password, masked and rated "Muy fuerte".
        RunSoon([&] {
          generated =
              gtk_entry_get_text(GTK_ENTRY(GeneratorOf(*FindWindow<TForm5>("Form5"))->password));
          gtk_button_clicked(GTK_BUTTON(GeneratorOf(*FindWindow<TForm5>("Form5"))->button_use));
        });
        gtk_button_clicked(GTK_BUTTON(FindWindow<TForm5>("Form5")->button_generar_pass));
        EXPECT_EQ(TextOf(FindWindow<TForm5>("Form5")->Edit_pass), generated);
        EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(FindWindow<TForm5>("Form5")->Edit_pass)));
        words.push_back(Word(FindWindow<TForm5>("Form5")->strength_pass));
      },
      [] { gtk_button_clicked(GTK_BUTTON(FindWindow<TForm5>("Form5")->BT_CANCELAR_NUEVO_ITEM)); });
  EXPECT_EQ(words,
            (std::vector<std::string>{"", "Muy débil", "Aceptable", "Muy débil", "Muy fuerte"}));
  EXPECT_EQ(description, "Fortaleza: Muy débil");
  EXPECT_EQ(generated.size(), 20u);
}

TEST_F(PasswordToolsTest, EditDialogDiceAndStrength) {
  const TData entry{"", "Gmail", "ana", "ana@x.com", "123456", "01/02/2023", "", "", "", 2};
  std::vector<std::string> words;
  std::optional<TData> edited;
  WhileShown(
      [&] { edited = RunEditEntryDialog(*owner_, entry); },
      [&] {
        EXPECT_STREQ(ui::AccessibleName(FindWindow<TForm6>("Form6")->button_generar_pass),
                     "Generar contraseña");
        // The stored password is rated as soon as the dialog opens. "Gmail" is rated "Muy débil",
        // an empty field shows no word, and a generated password is "Muy fuerte". ACTUALIZAR
        // returns the edited entry with that 20-character password; the closer cancels only if the
        // dialog is still found.
        words.push_back(
            Word(FindWindow<TForm6>("Form6")->strength_pass));  // the stored password, at once
        gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR), "Gmail");
        words.push_back(Word(FindWindow<TForm6>("Form6")->strength_pass));
        gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR), "");
        words.push_back(Word(FindWindow<TForm6>("Form6")->strength_pass));
        RunSoon([] {
          gtk_button_clicked(GTK_BUTTON(GeneratorOf(*FindWindow<TForm6>("Form6"))->button_use));
        });
        gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->button_generar_pass));
        words.push_back(Word(FindWindow<TForm6>("Form6")->strength_pass));
        gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_ACTUALIZAR_DATOS));
      },
      [] {
        if (FindWindow<TForm6>("Form6") != nullptr)
          gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_CANCELAR_EDITAR));
      });
  EXPECT_EQ(words, (std::vector<std::string>{"Muy débil", "Muy débil", "", "Muy fuerte"}));
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(edited->password.size(), 20u);
}

// Weak passwords are shown as weak, never refused: the account's checks stay
// the only ones.
TEST_F(PasswordToolsTest, NewUserWindowShowsStrengthAndStillCreatesAWeakOne) {
  StartWindows();
  ShowAndWait(FindWindow<TForm1>("Form1")->window());
  gtk_button_clicked(GTK_BUTTON(FindWindow<TForm1>("Form1")->SpeedButton2));
  gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_name_user), "eva");
  gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_crear_pass), "eva2024");
  // The new-user window rates "eva2024" "Muy débil" and shows the same words in the word label's
  // accessible description; "Hj4$kL8@nB2!vR6#" is rated "Muy fuerte". The weak "eva" is still
  // accepted without a message, and the window hides.
  EXPECT_EQ(Word(FindWindow<TForm3>("Form3")->strength_pass), "Muy débil");
  EXPECT_EQ(Description(FindWindow<TForm3>("Form3")->strength_pass.word), "Fortaleza: Muy débil");
  gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_crear_pass), "Hj4$kL8@nB2!vR6#");
  EXPECT_EQ(Word(FindWindow<TForm3>("Form3")->strength_pass), "Muy fuerte");
  gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_crear_pass), "eva");
  gtk_entry_set_text(GTK_ENTRY(FindWindow<TForm3>("Form3")->ed_repita_pass), "eva");
  gtk_button_clicked(GTK_BUTTON(FindWindow<TForm3>("Form3")->SB_crear_usuario));
  EXPECT_TRUE(responder_.boxes.empty());
  EXPECT_FALSE(FindWindow<TForm3>("Form3")->Visible());
  EXPECT_EQ(Word(FindWindow<TForm3>("Form3")->strength_pass), "");  // the fields were emptied
}

}  // namespace
}  // namespace pivra::test
