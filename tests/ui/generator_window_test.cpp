// The generator window's phrases, custom characters, "Copiar", keyboard and
// remembered settings, checked against the committed word list and the
// preferences file read back as plain text.
#include <gdk/gdkkeysyms.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "dialog_test_support.h"
#include "support/temp_dir.h"
#include "ui/dialogs/add_entry_dialog.h"
#include "ui/dialogs/edit_entry_dialog.h"
#include "ui/dialogs/password_generator_dialog.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/kit/widgets.h"

namespace pivra::test {
namespace {

// The list as committed, one word a line.
std::set<std::string> PhraseWordsOnDisk() {
  // Reads the word list from the source tree. Empty lines are skipped and the set drops
  // duplicates, so its size is the count of distinct words, which the entropy checks rely on.
  std::istringstream lines(ReadTestFile(SourcePath("src/passwords/lists/phrase_words.txt")));
  std::set<std::string> words;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) words.insert(line);
  }
  return words;
}

// Returns the pieces between occurrences of `separator`, always one more than the number of
// occurrences. Example: Split("a-b-", "-") gives {"a", "b", ""}, and an empty text gives {""}.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Floors the bits before printing, so 33.2 becomes "Entropía: 33 bits" and 94.01 becomes
// "Entropía: 94 bits".
std::string EntropyText(double bits) {
  return "Entropía: " + std::to_string(static_cast<long>(std::floor(bits))) + " bits";
}

void SetActive(GtkWidget* toggle, bool on) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), on ? TRUE : FALSE);
}

void SetSpin(GtkWidget* spin, int value) {
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
}

std::string LabelText(GtkWidget* label) {
  return gtk_label_get_text(GTK_LABEL(label));
}

class GeneratorWindowTest : public DialogTest {
 protected:
  // field_ is a hidden-text entry in the owner window, standing for the password field the
  // generator fills on "Usar". The folder for "ana" is made so that user's preferences file can be
  // written.
  void SetUp() override {
    DialogTest::SetUp();
    field_ = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(field_), FALSE);
    gtk_container_add(GTK_CONTAINER(owner_->window()), field_);
    fileio::MakeDirectories(UserFolder("ana"));
  }
  void TearDown() override {
    // Clears any secret a test copied before the base teardown, so none is left over for the next
    // test.
    ui::ClearCopiedSecret();
    DialogTest::TearDown();
  }

  // Runs the generator for field_ as `user` with `act` inside it; cancels if
  // still open.
  bool Generate(const std::string& user, std::function<void()> act) {
    // Stays false when the generator is cancelled or closed without "Usar".
    bool used = false;
    // The cleanup clicks Cancel only when the generator window still exists and is modal, so an
    // action that already closed it is not closed twice.
    WhileShown([&] { used = RunPasswordGenerator(*owner_, field_, user); }, std::move(act),
               [this] {
                 TPasswordGenerator* g = G();
                 if (g != nullptr && g->ShowingModally())
                   gtk_button_clicked(GTK_BUTTON(g->button_cancel));
               });
    return used;
  }
  // Looked up by name on each call; the result is null when no generator window is found.
  static TPasswordGenerator* G() { return FindWindow<TPasswordGenerator>("PasswordGenerator"); }
  static std::string Value() { return TextOf(G()->password); }
  // What the preview shows.
  static std::string Shown() { return gtk_label_get_text(GTK_LABEL(G()->preview)); }
  // Whether the preview shows its whole text with no scrolling needed.
  static bool PreviewShownWhole() {
    // Lets pending events run so allocations and adjustments reflect the current preview text.
    DrainEvents(50);
    GtkAdjustment* rows =
        gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(G()->preview_scroll));
    GtkAllocation text;
    gtk_widget_get_allocation(G()->preview, &text);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(G()->preview)), &width, &height);
    // Whole means no vertical scrolling is needed (upper no greater than page size) and the Pango
    // layout fits inside the label's allocation in both width and height.
    return gtk_adjustment_get_upper(rows) <= gtk_adjustment_get_page_size(rows) &&
           width <= text.width && height <= text.height;
  }
  std::string PreferencesFile() const { return UserFolder("ana") + "/preferencias.ini"; }

  GtkWidget* field_ = nullptr;
};

TEST_F(GeneratorWindowTest, PhrasesAreWordsOfTheListWithTheSeparatorAndTheirEntropy) {
  const std::set<std::string> words = PhraseWordsOnDisk();
  ASSERT_GT(words.size(), 1000u);
  // Each word is drawn from the whole list, so a phrase of n words has n × log2(list size) bits.
  const double bits_per_word = std::log2(static_cast<double>(words.size()));
  struct Case {
    int words;
    std::string separator;
    bool capitalize;
  };
  // The cases cover word counts from 4 to 10, a multi-character separator, a non-ASCII separator,
  // and capitalisation on and off.
  const Case cases[] = {{4, "-", false}, {7, " ", false}, {10, "+*+", true}, {10, "·", false}};
  std::string used_phrase;
  const bool used = Generate("", [&] {
    // A line broken inside a word shows no hyphen that is not in the phrase.
    PangoAttrIterator* attributes =
        pango_attr_list_get_iterator(gtk_label_get_attributes(GTK_LABEL(G()->preview)));
    // The iterator starts at the first attribute range; the preview must carry an insert-hyphens
    // attribute set to FALSE there.
    const auto* hyphens = reinterpret_cast<const PangoAttrInt*>(
        pango_attr_iterator_get(attributes, PANGO_ATTR_INSERT_HYPHENS));
    EXPECT_TRUE(hyphens != nullptr && hyphens->value == FALSE);
    pango_attr_iterator_destroy(attributes);

    // Page 1 is phrase mode, page 0 character mode.
    gtk_notebook_set_current_page(GTK_NOTEBOOK(G()->notebook_mode), 1);
    for (const Case& c : cases) {
      SetSpin(G()->spin_words, c.words);
      gtk_entry_set_text(GTK_ENTRY(G()->edit_separator), c.separator.c_str());
      SetActive(G()->check_capitalize, c.capitalize);
      // The phrase is read right after the settings change, so the test expects each change to
      // produce a new phrase at once.
      const std::string phrase = Value();
      EXPECT_EQ(Shown(), phrase);
      const std::vector<std::string> parts = Split(phrase, c.separator);
      EXPECT_EQ(parts.size(), static_cast<std::size_t>(c.words)) << phrase;
      for (std::string word : parts) {
        ASSERT_FALSE(word.empty()) << phrase;
        // Only the first byte is checked and then lowercased before lookup, so with capitalisation
        // on the rest of the word must already match the list.
        EXPECT_EQ(word[0] >= 'A' && word[0] <= 'Z', c.capitalize) << phrase;
        word[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
        EXPECT_TRUE(words.count(word)) << word << " in " << phrase;
      }
      EXPECT_EQ(LabelText(G()->label_entropy), EntropyText(c.words * bits_per_word));
      EXPECT_TRUE(PreviewShownWhole()) << phrase;
      EXPECT_EQ(LabelText(G()->label_message), "");
    }
    used_phrase = Value();
    // "Usar" closes the window and writes the shown phrase into field_.
    gtk_button_clicked(GTK_BUTTON(G()->button_use));
  });
  EXPECT_TRUE(used);
  EXPECT_EQ(TextOf(field_), used_phrase);
  EXPECT_EQ(Value(), "");  // the closed window keeps no phrase
  EXPECT_EQ(Shown(), "");
}

// Entropies worked out by hand: with one group every string of it holds the
// group, so the count is size^length.
TEST_F(GeneratorWindowTest, CharacterEntropyAndTheLongestPasswordShownWhole) {
  Generate("", [&] {
    SetActive(G()->check_upper, false);
    SetActive(G()->check_lower, false);
    SetActive(G()->check_symbols, false);
    SetSpin(G()->spin_length, 10);
    EXPECT_EQ(LabelText(G()->label_entropy), "Entropía: 33 bits");  // 10 × log2 10 = 33.2
    SetActive(G()->check_digits, false);
    SetActive(G()->check_lower, true);
    SetSpin(G()->spin_length, 20);
    EXPECT_EQ(LabelText(G()->label_entropy), "Entropía: 94 bits");  // 20 × log2 26 = 94.01

    SetActive(G()->check_upper, true);
    SetActive(G()->check_digits, true);
    SetActive(G()->check_symbols, true);
    // With all four groups and 128 characters the preview must still show the whole password
    // without scrolling.
    SetSpin(G()->spin_length, 128);
    EXPECT_EQ(Value().size(), 128u);
    EXPECT_EQ(Shown(), Value());
    EXPECT_TRUE(PreviewShownWhole());
  });
}

TEST_F(GeneratorWindowTest, AddedAndExcludedCharactersAndTheRefusalShownInTheWindow) {
  Generate("", [&] {
    SetActive(G()->check_upper, false);
    SetActive(G()->check_symbols, false);
    SetActive(G()->check_digits, false);
    // The added characters are multi-byte in UTF-8, which is why they are searched and erased as
    // strings rather than as chars.
    gtk_entry_set_text(GTK_ENTRY(G()->edit_extra), "ñ€");
    gtk_entry_set_text(GTK_ENTRY(G()->edit_excluded), "aeiou");
    std::string all;
    // Twenty regenerations; each must hold at least one added character.
    for (int i = 0; i < 20; ++i) {
      gtk_button_clicked(GTK_BUTTON(G()->button_other));
      const std::string password = Value();
      EXPECT_TRUE(password.find("ñ") != std::string::npos ||
                  password.find("€") != std::string::npos)
          << password;
      all += password;
    }
    // Once every "ñ" and "€" is removed, each remaining byte must be a lowercase letter other than
    // a vowel, which shows the other groups stay off and excluded characters never appear.
    std::string rest = all;
    for (const char* c : {"ñ", "€"}) {
      for (std::size_t at; (at = rest.find(c)) != std::string::npos;) rest.erase(at, strlen(c));
    }
    for (char c : rest) {
      EXPECT_TRUE(c >= 'a' && c <= 'z' && std::string("aeiou").find(c) == std::string::npos) << all;
    }

    // Excluding every letter empties the one group chosen: said in the
    // window, in words, with nothing to use or copy.
    gtk_entry_set_text(GTK_ENTRY(G()->edit_excluded), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(LabelText(G()->label_message), "Los caracteres excluidos vacían un grupo elegido.");
    EXPECT_STREQ(ui::AccessibleName(G()->label_message),
                 "Los caracteres excluidos vacían un grupo elegido.");
    EXPECT_EQ(Value(), "");
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(LabelText(G()->label_entropy), "");
    for (GtkWidget* button : {G()->button_use, G()->button_copy, G()->button_other}) {
      EXPECT_FALSE(gtk_widget_is_sensitive(button)) << ui::AccessibleName(button);
    }
    // Enter does nothing then.
    gtk_widget_grab_focus(G()->edit_excluded);
    // With every action button insensitive, Enter must leave the window open.
    SendKey(G()->window(), GDK_KEY_Return);
    EXPECT_TRUE(G()->ShowingModally());

    // A partial exclusion leaves letters in the group, so the message clears and a password is
    // produced again.
    gtk_entry_set_text(GTK_ENTRY(G()->edit_excluded), "abc");
    EXPECT_EQ(LabelText(G()->label_message), "");
    EXPECT_FALSE(Value().empty());
    EXPECT_TRUE(gtk_widget_is_sensitive(G()->button_use));
  });
  EXPECT_TRUE(responder_.boxes.empty());  // no box popped up
}

TEST_F(GeneratorWindowTest, CopiarPutsThePreviewOnTheClipboardAsASecret) {
  std::string copied_password, copied_phrase, note;
  bool hinted = false;
  const bool used = Generate("", [&] {
    gtk_button_clicked(GTK_BUTTON(G()->button_copy));
    copied_password = Value();
    // Waits until the clipboard delivers text; the returned copy is the caller's to free with
    // g_free.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, copied_password);
    g_free(text);
    note = LabelText(G()->label_message);
    // Besides the text, the clipboard must offer this hint target for the copy.
    hinted =
        gtk_clipboard_wait_is_target_available(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                               gdk_atom_intern("x-kde-passwordManagerHint", FALSE));

    gtk_notebook_set_current_page(GTK_NOTEBOOK(G()->notebook_mode), 1);
    gtk_button_clicked(GTK_BUTTON(G()->button_copy));
    copied_phrase = Value();
    text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, copied_phrase);
    g_free(text);
    EXPECT_TRUE(ui::HoldsCopiedSecret());
    // A new one clears the note.
    gtk_button_clicked(GTK_BUTTON(G()->button_other));
    EXPECT_EQ(LabelText(G()->label_message), "");
  });
  // Copying alone never fills field_, so the run ends by the cleanup's Cancel.
  EXPECT_FALSE(used);  // copying is no "Usar"
  EXPECT_EQ(TextOf(field_), "");
  // The defaults are 20 characters in character mode and "-" between the words of a phrase.
  EXPECT_EQ(copied_password.size(), 20u);
  EXPECT_NE(copied_phrase.find('-'), std::string::npos);
  EXPECT_EQ(note, "Copiada; se borrará del portapapeles en 30 s.");
  EXPECT_TRUE(hinted);
}

// Enter in any field, spin button, check box or on the tabs means "Usar";
// on a button, that button; Escape means "Cancelar".
TEST_F(GeneratorWindowTest, EnterMeansUsarAndEscapeCancelar) {
  using Pick = GtkWidget* (*)(TPasswordGenerator&);
  // Pick turns the generator into the control to focus; the capture-less lambdas below convert to
  // this function pointer.
  struct Case {
    const char* what;
    int page;
    Pick control;
  };
  const Case uses[] = {
      {"longitud", 0, [](TPasswordGenerator& g) { return g.spin_length; }},
      {"mayúsculas", 0, [](TPasswordGenerator& g) { return g.check_upper; }},
      {"añadir", 0, [](TPasswordGenerator& g) { return g.edit_extra; }},
      {"excluir", 0, [](TPasswordGenerator& g) { return g.edit_excluded; }},
      {"pestañas", 1, [](TPasswordGenerator& g) { return g.notebook_mode; }},
      {"palabras", 1, [](TPasswordGenerator& g) { return g.spin_words; }},
      {"separador", 1, [](TPasswordGenerator& g) { return g.edit_separator; }},
      {"mayúsculas de la frase", 1, [](TPasswordGenerator& g) { return g.check_capitalize; }},
  };
  for (const Case& c : uses) {
    // field_ is reset each round, so a missing "Usar" would leave "anterior" in place.
    gtk_entry_set_text(GTK_ENTRY(field_), "anterior");
    std::string shown;
    const bool used = Generate("", [&] {
      gtk_notebook_set_current_page(GTK_NOTEBOOK(G()->notebook_mode), c.page);
      gtk_widget_grab_focus(c.control(*G()));
      shown = Value();
      SendKey(G()->window(), GDK_KEY_Return);
    });
    EXPECT_TRUE(used) << c.what;
    EXPECT_EQ(TextOf(field_), shown) << c.what;
  }

  // A length typed and not yet taken is taken first.
  std::size_t typed_length = 0;
  EXPECT_TRUE(Generate("", [&] {
    gtk_widget_grab_focus(G()->spin_length);
    // Text typed into the spin button's entry and not yet committed; Enter on the keypad must take
    // it as the length before using the password.
    gtk_entry_set_text(GTK_ENTRY(G()->spin_length), "33");
    SendKey(G()->window(), GDK_KEY_KP_Enter);
  }));
  typed_length = TextOf(field_).size();
  EXPECT_EQ(typed_length, 33u);

  gtk_entry_set_text(GTK_ENTRY(field_), "anterior");
  bool still_open_after_copy = false;
  // Enter on "Copiar" copies and keeps the window open; Escape then cancels, so nothing is used
  // and field_ keeps "anterior".
  EXPECT_FALSE(Generate("", [&] {
    gtk_widget_grab_focus(G()->button_copy);
    SendKey(G()->window(), GDK_KEY_Return);
    still_open_after_copy = G()->ShowingModally();
    gtk_widget_grab_focus(G()->edit_extra);
    SendKey(G()->window(), GDK_KEY_Escape);
  }));
  EXPECT_TRUE(still_open_after_copy);
  EXPECT_EQ(TextOf(field_), "anterior");
}

TEST_F(GeneratorWindowTest, SettingsAreRememberedPerUserBetweenOpenings) {
  // An unrelated section already in the file must survive the generator saving its own.
  WriteTestFile(PreferencesFile(), "[bloqueo]\nminutes_idle=7\n");
  std::string seen;
  Generate("ana", [&] {
    SetSpin(G()->spin_length, 33);
    SetActive(G()->check_symbols, false);
    SetActive(G()->check_look_alike, true);
    gtk_entry_set_text(GTK_ENTRY(G()->edit_extra), " ñ");
    gtk_entry_set_text(GTK_ENTRY(G()->edit_excluded), "xyz");
    gtk_notebook_set_current_page(GTK_NOTEBOOK(G()->notebook_mode), 1);
    SetSpin(G()->spin_words, 8);
    gtk_entry_set_text(GTK_ENTRY(G()->edit_separator), " . ");
    SetActive(G()->check_capitalize, true);
    seen = Value();
    // Closed with "Cancelar": the settings are kept all the same.
  });
  const std::string file = ReadTestFile(PreferencesFile());
  EXPECT_NE(file.find("minutes_idle=7\n"), std::string::npos) << file;  // the lock's stay
  EXPECT_NE(file.find("[generador]\n"), std::string::npos) << file;
  // A separator with blanks is written in quotes, so its spaces survive reading back.
  EXPECT_NE(file.find("separator=\" . \"\n"), std::string::npos) << file;
  // Only the settings are stored, never the generated text.
  EXPECT_EQ(file.find(seen), std::string::npos);  // never the phrase itself

  std::vector<std::string> phrase;
  Generate("ana", [&] {
    TPasswordGenerator& g = *G();
    // Reopening for the same user restores the page and every setting left in the earlier run.
    EXPECT_EQ(gtk_notebook_get_current_page(GTK_NOTEBOOK(g.notebook_mode)), 1);
    phrase = Split(Value(), " . ");
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(g.spin_words)), 8);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(g.check_capitalize)));
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(g.spin_length)), 33);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(g.check_symbols)));
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(g.check_look_alike)));
    EXPECT_EQ(TextOf(g.edit_extra), " ñ");
    EXPECT_EQ(TextOf(g.edit_excluded), "xyz");
    gtk_notebook_set_current_page(GTK_NOTEBOOK(g.notebook_mode), 0);
    // Counted in UTF-8 characters, because the added "ñ" may take two bytes.
    EXPECT_EQ(g_utf8_strlen(Value().c_str(), -1), 33);
    gtk_button_clicked(GTK_BUTTON(g.button_use));
  });
  EXPECT_EQ(phrase.size(), 8u);
  // Left in character mode with "Usar".
  Generate("ana",
           [&] { EXPECT_EQ(gtk_notebook_get_current_page(GTK_NOTEBOOK(G()->notebook_mode)), 0); });
  // Another user, and none, start from the defaults.
  for (const char* other : {"beto", ""}) {
    Generate(other, [&] {
      EXPECT_EQ(gtk_notebook_get_current_page(GTK_NOTEBOOK(G()->notebook_mode)), 0) << other;
      EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(G()->spin_length)), 20) << other;
      EXPECT_EQ(TextOf(G()->edit_separator), "-") << other;
    });
  }
  EXPECT_TRUE(responder_.boxes.empty());
}

// The dialogs' dice open the window with the user they were given.
TEST_F(GeneratorWindowTest, AddAndEditDialogsHandTheirUserToTheGenerator) {
  // Settings are written directly for "ana", so a six-word "_" phrase proves the dice used that
  // user's settings.
  GeneratorSettings phrase;
  phrase.mode = GeneratorMode::kPhrase;
  phrase.words = 6;
  phrase.separator = "_";
  SaveGeneratorSettings(AppPaths(), "ana", phrase);
  std::string from_add;
  WhileShown(
      [&] { OpenAddEntryDialog(*owner_, "ana"); },
      [&] {
        // Queued before the dice click because that click opens the generator modally and does not
        // return until it closes.
        RunSoon([&] {
          from_add = Value();
          gtk_button_clicked(GTK_BUTTON(G()->button_use));
        });
        gtk_button_clicked(GTK_BUTTON(FindWindow<TForm5>("Form5")->button_generar_pass));
      },
      [] { gtk_button_clicked(GTK_BUTTON(FindWindow<TForm5>("Form5")->BT_CANCELAR_NUEVO_ITEM)); });
  // Six words joined by "_" split into six pieces.
  EXPECT_EQ(Split(from_add, "_").size(), 6u) << from_add;

  const TData entry{"", "Gmail", "ana", "ana@x.com", "123456", "01/02/2023", "", "", "", 2};
  std::string from_edit;
  WhileShown(
      [&] { RunEditEntryDialog(*owner_, entry, "ana"); },
      [&] {
        RunSoon([&] {
          from_edit = Value();
          gtk_button_clicked(GTK_BUTTON(G()->button_use));
        });
        gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->button_generar_pass));
      },
      [] { gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_CANCELAR_EDITAR)); });
  EXPECT_EQ(Split(from_edit, "_").size(), 6u) << from_edit;
}

// Every control a person reaches has a name for screen readers, and Tab
// visits them in the order they are read.
TEST_F(GeneratorWindowTest, AccessibleNamesAndTabOrder) {
  // One expected Tab order per page, starting from the notebook tabs.
  const std::vector<std::vector<std::string>> expected = {
      {"Modo", "Longitud", "Mayúsculas (A-Z)", "Minúsculas (a-z)", "Dígitos (0-9)",
       "Símbolos (!#$%...)", "evitar caracteres parecidos", "Añadir caracteres",
       "Excluir caracteres", "Otra", "Copiar", "Cancelar", "Usar"},
      {"Modo", "Palabras", "Separador", "Mayúsculas", "Otra", "Copiar", "Cancelar", "Usar"},
  };
  for (int page = 0; page < 2; ++page) {
    std::vector<std::string> order;
    Generate("", [&] {
      GtkWidget* window = G()->window();
      gtk_notebook_set_current_page(GTK_NOTEBOOK(G()->notebook_mode), page);
      // Focus starts on the tabs; each Tab then records the name of the focused control before
      // moving on.
      gtk_widget_grab_focus(G()->notebook_mode);
      DrainEvents(50);
      for (std::size_t i = 0; i < expected[page].size(); ++i) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        ASSERT_NE(focus, nullptr);
        // AccessibleName can return null, which is recorded as an empty string.
        order.push_back(ui::AccessibleName(focus) ? ui::AccessibleName(focus) : "");
        SendKey(window, GDK_KEY_Tab);
      }
      // The preview is not reached by Tab but must still have a name for screen readers.
      EXPECT_STREQ(ui::AccessibleName(G()->preview), "Contraseña generada");
    });
    EXPECT_EQ(order, expected[page]) << page;
  }
}

}  // namespace
}  // namespace pivra::test
