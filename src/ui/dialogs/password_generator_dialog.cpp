/*
 * Runs a password generator as a modal window that fills a caller's password field.
 * NewPasswordGeneratorButton makes a button whose click runs RunPasswordGenerator for the owner
 * and field it was made with, and for the user last set on it by SetPasswordGeneratorUser.
 * RunPasswordGenerator loads that user's settings (defaults with no user) and shows a fresh
 * TPasswordGenerator adopted by the owner. After kOk it copies the password into the field; it
 * then clears the window's password and stores the settings when they changed. Inside the window,
 * Generate turns the current Settings into a phrase or password from the core, showing it with its
 * entropy or showing the core's refusal.
 */
#include "ui/dialogs/password_generator_dialog.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "passwords/password_generator.h"
#include "ui/app/app_state.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/pictures.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/kit/signal_glue.h"

namespace pivra {
namespace {

// Absolute font size of the preview, in pixels; NewPreviewFrame measures the frame in this font,
// so its width and height follow it.
constexpr int kPreviewPixels = 14;
// The preview's least size in characters of its font: the longest password
// (128) and the longest phrase (10 words of up to 9 letters and 9 separators
// of up to 3) fit in 4 lines of 40 without scrolling. Its lines grow as wide
// as the window.
constexpr int kPreviewColumns = 40;
constexpr int kPreviewLines = 4;
constexpr int kPreviewPadding = 4;  // pixels around the text
// Notebook page indexes: they follow the order in which the constructor appends the pages,
// characters first.
constexpr int kCharactersPage = 0;
constexpr int kPhrasePage = 1;
// Object-data key under which each generator button keeps its ButtonTarget, read back by
// SetPasswordGeneratorUser.
constexpr const char* kTargetKey = "pivra-generator-target";
// Colours ShowMessage uses for refusals and for notes such as the copy confirmation.
constexpr std::uint32_t kErrorRgb = 0xC62828;
constexpr std::uint32_t kNoteRgb = 0x2E7D32;

GtkWidget* NewCheck(const char* text, bool active) {
  GtkWidget* check = gtk_check_button_new_with_label(text);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), active ? TRUE : FALSE);
  ui::SetAccessibleName(check, text);
  return check;
}

bool Checked(GtkWidget* check) {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)) == TRUE;
}

// A spin button whose Enter, like any field's, presses "Usar" (once the typed
// value is taken).
GtkWidget* NewSpin(const char* name, int low, int high, int value) {
  // GTK keeps the value within [low, high], so a stored setting out of range shows at the nearest
  // end; numeric mode refuses typed non-digits.
  GtkWidget* spin = gtk_spin_button_new_with_range(low, high, 1);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
  gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);
  gtk_entry_set_activates_default(GTK_ENTRY(spin), TRUE);
  ui::SetAccessibleName(spin, name);
  return spin;
}

GtkWidget* NewCharactersField(const char* name, const std::string& text, std::size_t most) {
  GtkWidget* field = ui::NewTextField(name);
  // Caps how many characters can be typed; callers pass the core's limit for the setting the field
  // holds.
  gtk_entry_set_max_length(GTK_ENTRY(field), static_cast<gint>(most));
  ui::SetEntryText(field, text);
  return field;
}

// "Caption:" at the left of `field` in row `row` of `table`.
void AttachLabelled(GtkWidget* table, int row, const char* caption, GtkWidget* field,
                    GtkAttachOptions field_options) {
  GtkWidget* label = gtk_label_new(caption);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
  // The caption becomes the field's label for accessibility tools; with no underline in the
  // caption there is no mnemonic key.
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), field);
  const auto top = static_cast<guint>(row);
  gtk_table_attach(GTK_TABLE(table), label, 0, 1, top, top + 1, GTK_FILL, GTK_FILL, 0, 0);
  // `field_options` decides whether the field stretches across its column: the character page's
  // texts do, the phrase page's fields keep their own width.
  gtk_table_attach(GTK_TABLE(table), field, 1, 2, top, top + 1, field_options, GTK_FILL, 0, 0);
}

GtkWidget* NewFieldTable(guint rows) {
  GtkWidget* table = gtk_table_new(rows, 2, FALSE);
  gtk_table_set_row_spacings(GTK_TABLE(table), 4);
  gtk_table_set_col_spacings(GTK_TABLE(table), 8);
  return table;
}

// A label in a fixed-width font that wraps anywhere, without the hyphen Pango
// would add where it breaks a word: that would read as part of the password.
// A label takes no focus and, not selectable, never holds the X selection.
GtkWidget* NewPreviewLabel() {
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  // PANGO_WRAP_CHAR may break between any two characters, since a password has no words to break
  // at.
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_CHAR);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.0f);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
  PangoFontDescription* font = pango_font_description_from_string("Monospace");
  // Sizes are in Pango units, PANGO_SCALE to a pixel, so 14 pixels are given as 14 * PANGO_SCALE.
  pango_font_description_set_absolute_size(font, kPreviewPixels * PANGO_SCALE);
  gtk_widget_modify_font(label, font);
  pango_font_description_free(font);
  ui::SetAccessibleName(label, "Contraseña generada");
  return label;
}

// A wrapping label wraps at the width it asks for: it asks for the width its
// frame is given, which the window's other rows decide.
void WrapAtFrameWidth(GtkWidget* /*holder*/, GtkAllocation* allocation, gpointer label) {
  // Example: a holder 420 pixels wide asks for a 412-pixel label, leaving the padding of 4 on each
  // side. Setting only a changed width keeps each allocation from queueing another identical
  // resize.
  const int width = allocation->width - 2 * kPreviewPadding;
  int asked = 0;
  gtk_widget_get_size_request(GTK_WIDGET(label), &asked, nullptr);
  if (width > 0 && width != asked) gtk_widget_set_size_request(GTK_WIDGET(label), width, -1);
}

// The label on a field's background in a sunken frame, high enough for
// kPreviewLines lines of its font and scrolled beyond that.
GtkWidget* NewPreviewFrame(GtkWidget* label) {
  // Measures 40 Ms in the label's monospace font to get one line's height and the width of
  // kPreviewColumns characters; that width becomes the label's first request and so the frame's
  // least width.
  PangoLayout* layout =
      gtk_widget_create_pango_layout(label, std::string(kPreviewColumns, 'M').c_str());
  int width = 0;
  int line_height = 0;
  pango_layout_get_pixel_size(layout, &width, &line_height);
  g_object_unref(layout);
  gtk_widget_set_size_request(label, width, -1);

  GtkWidget* holder = gtk_alignment_new(0.0f, 0.0f, 1.0f, 1.0f);
  gtk_alignment_set_padding(GTK_ALIGNMENT(holder), kPreviewPadding, kPreviewPadding,
                            kPreviewPadding, kPreviewPadding);
  gtk_container_add(GTK_CONTAINER(holder), label);
  // Each allocation of the holder resets the label's wrap width through WrapAtFrameWidth.
  g_signal_connect(holder, "size-allocate", G_CALLBACK(WrapAtFrameWidth), label);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  // Never scrolls sideways, since the label wraps; a vertical bar appears only when the text needs
  // more than the frame's height.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
  gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scroll), holder);
  GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(scroll));
  gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
  gtk_widget_ensure_style(viewport);
  // Paints the viewport in the style's base (text field) colour, so the preview looks like a
  // field.
  gtk_widget_modify_bg(viewport, GTK_STATE_NORMAL,
                       &gtk_widget_get_style(viewport)->base[GTK_STATE_NORMAL]);
  const GtkStyle* style = gtk_widget_get_style(scroll);
  // Example: with 17-pixel lines and a ythickness of 2, the frame asks for 4 * 17 + 2 * 4 + 2 * 2
  // = 80 pixels.
  gtk_widget_set_size_request(
      scroll, -1, kPreviewLines * line_height + 2 * kPreviewPadding + 2 * style->ythickness);
  return scroll;
}

// The core's reasons start in lower case, as parts of a sentence; shown
// alone, they read as one.
std::string AsSentence(std::string_view reason) {
  std::string text(reason);
  // Only an ASCII lower-case first letter is raised, and a period is added when missing: "too
  // short" becomes "Too short."; empty text stays empty.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  if (!text.empty() && text.back() != '.') text.push_back('.');
  return text;
}

// What a generator button's click needs: the form that owns the generator, the field to fill and
// the user whose settings are used. It is freed when the click handler is.
struct ButtonTarget {
  TForm* owner;
  GtkWidget* field;
  std::string user;
};

// Keeps what the window was left with, when it changed; a failure costs the
// user the remembered settings only, and is told.
void KeepSettings(TForm& owner, const std::string& user, const GeneratorSettings& before,
                  const GeneratorSettings& after) {
  // With no user nothing is stored, and unchanged settings are not written again; any
  // std::exception from saving is shown and goes no further.
  if (user.empty() || after == before) return;
  try {
    SaveGeneratorSettings(AppPaths(), user, after);
  } catch (const std::exception& e) {
    ui::ShowError(
        owner.gtk_window(),
        std::string("No se pudieron guardar las preferencias del generador: ") + e.what());
  }
}

}  // namespace

bool RunPasswordGenerator(TForm& owner, GtkWidget* password_field, const std::string& user) {
  // `loaded` is kept unchanged so KeepSettings can compare it with what the window ends with.
  const GeneratorSettings loaded =
      user.empty() ? GeneratorSettings{} : LoadGeneratorSettings(AppPaths(), user);
  // The previous generator of this owner goes now; this one stays until the next.
  TPasswordGenerator* form = &owner.Adopt(std::make_unique<TPasswordGenerator>(loaded));
  const bool used = form->ShowModal(owner) == ModalResult::kOk;
  // From one field's buffer to the other's: GTK wipes both as they change.
  if (used) {
    gtk_entry_set_text(GTK_ENTRY(password_field), gtk_entry_get_text(GTK_ENTRY(form->password)));
  }
  // The closed window keeps no password while it waits.
  form->ClearPassword();
  // Runs whether the password was used or not, so option changes are kept after a cancel too.
  KeepSettings(owner, user, loaded, form->Settings());
  return used;
}

GtkWidget* NewPasswordGeneratorButton(TForm& owner, GtkWidget* password_field) {
  ui::PixbufPtr die = ui::DiePicture();
  GtkWidget* button = gtk_button_new();
  gtk_container_add(GTK_CONTAINER(button), gtk_image_new_from_pixbuf(die.get()));
  gtk_widget_set_tooltip_text(button, "Generar una contraseña");
  ui::SetAccessibleName(button, "Generar contraseña");
  // The unary plus turns the capture-less lambda into a plain function pointer for G_CALLBACK. The
  // parent given to RunGuarded is the button's top-level window, or nullptr when the button is not
  // inside one.
  auto on_click = +[](GtkButton* clicked, gpointer data) {
    auto* target = static_cast<ButtonTarget*>(data);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(clicked));
    ui::RunGuarded(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                   [target] { RunPasswordGenerator(*target->owner, target->field, target->user); });
  };
  // The user starts empty: until SetPasswordGeneratorUser is called, the generator neither loads
  // nor stores settings.
  auto* target = new ButtonTarget{&owner, password_field, {}};
  // The target lives as long as the handler, which goes with the button.
  g_object_set_data(G_OBJECT(button), kTargetKey, target);
  // The object data is set without a destroy function, so this notifier is the one place the
  // target is deleted.
  g_signal_connect_data(
      button, "clicked", G_CALLBACK(on_click), target,
      [](gpointer doomed, GClosure*) { delete static_cast<ButtonTarget*>(doomed); },
      GConnectFlags(0));
  return button;
}

void SetPasswordGeneratorUser(GtkWidget* generator_button, const std::string& user) {
  auto* target =
      static_cast<ButtonTarget*>(g_object_get_data(G_OBJECT(generator_button), kTargetKey));
  // A widget not made by NewPasswordGeneratorButton has no target, and the call does nothing.
  if (target != nullptr) target->user = user;
}

// Both pages are built from `settings`, so the values of the mode not shown are kept as well.
// Handlers are connected only after the page is set, so setting it fires no OptionsChanged.
// Generate then fills the preview once before ShowModal.
TPasswordGenerator::TPasswordGenerator(const GeneratorSettings& settings) {
  gtk_widget_set_name(window_, "PasswordGenerator");
  gtk_window_set_title(gtk_window(), "Generar contraseña");
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER_ON_PARENT);
  GtkWidget* column = gtk_vbox_new(FALSE, 8);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  gtk_container_add(GTK_CONTAINER(window_), column);

  notebook_mode = gtk_notebook_new();
  ui::SetAccessibleName(notebook_mode, "Modo");
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook_mode), BuildCharacterPage(settings),
                           gtk_label_new("Caracteres"));
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook_mode), BuildPhrasePage(settings),
                           gtk_label_new("Frase"));
  gtk_box_pack_start(GTK_BOX(column), notebook_mode, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), BuildPreview(), FALSE, FALSE, 0);
  // Packed from the end, the buttons stay at the bottom of the column.
  gtk_box_pack_end(GTK_BOX(column), BuildButtons(), FALSE, FALSE, 0);
  gtk_widget_show_all(column);
  // A notebook shows only pages already shown.
  gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook_mode), settings.mode == GeneratorMode::kPhrase
                                                                 ? kPhrasePage
                                                                 : kCharactersPage);
  ConnectHandlers();
  Generate();
}

GtkWidget* TPasswordGenerator::BuildCharacterPage(const GeneratorSettings& settings) {
  GtkWidget* grid = gtk_table_new(5, 2, FALSE);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 8);
  gtk_table_set_row_spacings(GTK_TABLE(grid), 4);
  gtk_table_set_col_spacings(GTK_TABLE(grid), 16);
  GtkWidget* length_row = gtk_hbox_new(FALSE, 6);
  GtkWidget* length_label = gtk_label_new("Longitud:");
  // The spin's range is the core's length range.
  spin_length = NewSpin("Longitud", kMinGeneratedLength, kMaxGeneratedLength, settings.length);
  gtk_label_set_mnemonic_widget(GTK_LABEL(length_label), spin_length);
  gtk_box_pack_start(GTK_BOX(length_row), length_label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(length_row), spin_length, FALSE, FALSE, 0);
  gtk_table_attach_defaults(GTK_TABLE(grid), length_row, 0, 2, 0, 1);

  check_upper = NewCheck("Mayúsculas (A-Z)", settings.upper);
  check_lower = NewCheck("Minúsculas (a-z)", settings.lower);
  check_digits = NewCheck("Dígitos (0-9)", settings.digits);
  check_symbols = NewCheck("Símbolos (!#$%...)", settings.symbols);
  gtk_table_attach_defaults(GTK_TABLE(grid), check_upper, 0, 1, 1, 2);
  gtk_table_attach_defaults(GTK_TABLE(grid), check_lower, 1, 2, 1, 2);
  gtk_table_attach_defaults(GTK_TABLE(grid), check_digits, 0, 1, 2, 3);
  gtk_table_attach_defaults(GTK_TABLE(grid), check_symbols, 1, 2, 2, 3);
  check_look_alike = NewCheck("evitar caracteres parecidos", settings.avoid_look_alike);
  gtk_widget_set_tooltip_text(check_look_alike, "Sin l, 1, I, O ni 0");
  gtk_table_attach_defaults(GTK_TABLE(grid), check_look_alike, 0, 2, 3, 4);

  GtkWidget* fields = NewFieldTable(2);
  edit_extra = NewCharactersField("Añadir caracteres", settings.extra, kStoredCharactersMax);
  gtk_widget_set_tooltip_text(edit_extra, "Otros caracteres que puede llevar, como ñ o €");
  edit_excluded = NewCharactersField("Excluir caracteres", settings.excluded, kStoredCharactersMax);
  gtk_widget_set_tooltip_text(edit_excluded, "Caracteres que no debe llevar nunca");
  AttachLabelled(fields, 0, "Añadir caracteres:", edit_extra,
                 GtkAttachOptions(GTK_EXPAND | GTK_FILL));
  AttachLabelled(fields, 1, "Excluir caracteres:", edit_excluded,
                 GtkAttachOptions(GTK_EXPAND | GTK_FILL));
  gtk_table_attach(GTK_TABLE(grid), fields, 0, 2, 4, 5, GtkAttachOptions(GTK_EXPAND | GTK_FILL),
                   GTK_FILL, 0, 4);
  // Tab reads the page row by row, left to right, as it is drawn.
  ui::SetTabOrder(grid, {length_row, check_upper, check_lower, check_digits, check_symbols,
                         check_look_alike, fields});
  ui::SetTabOrder(fields, {edit_extra, edit_excluded});
  return grid;
}

GtkWidget* TPasswordGenerator::BuildPhrasePage(const GeneratorSettings& settings) {
  GtkWidget* page = gtk_vbox_new(FALSE, 4);
  gtk_container_set_border_width(GTK_CONTAINER(page), 8);
  GtkWidget* fields = NewFieldTable(2);
  spin_words = NewSpin("Palabras", kMinPhraseWords, kMaxPhraseWords, settings.words);
  edit_separator = NewCharactersField("Separador", settings.separator, kMaxSeparatorCharacters);
  gtk_entry_set_width_chars(GTK_ENTRY(edit_separator), 5);
  gtk_widget_set_tooltip_text(edit_separator, "Entre las palabras; puede quedar vacío");
  AttachLabelled(fields, 0, "Palabras:", spin_words, GTK_FILL);
  AttachLabelled(fields, 1, "Separador:", edit_separator, GTK_FILL);
  ui::SetTabOrder(fields, {spin_words, edit_separator});
  gtk_box_pack_start(GTK_BOX(page), fields, FALSE, FALSE, 0);
  check_capitalize = NewCheck("Mayúsculas", settings.capitalize);
  gtk_widget_set_tooltip_text(check_capitalize, "Cada palabra empieza con mayúscula");
  gtk_box_pack_start(GTK_BOX(page), check_capitalize, FALSE, FALSE, 0);
  GtkWidget* about = gtk_label_new("Palabras comunes del español, elegidas al azar.");
  gtk_misc_set_alignment(GTK_MISC(about), 0.0f, 0.5f);
  gtk_box_pack_start(GTK_BOX(page), about, FALSE, FALSE, 4);
  return page;
}

GtkWidget* TPasswordGenerator::BuildPreview() {
  GtkWidget* column = gtk_vbox_new(FALSE, 4);
  GtkWidget* row = gtk_hbox_new(FALSE, 6);
  password = gtk_entry_new();
  // The password lives in this entry. It takes no focus and, marked no-show-all, stays hidden
  // through the constructor's show_all. The preview label shows the same text, and the strength
  // meter below is built on this entry.
  gtk_widget_set_can_focus(password, FALSE);
  gtk_widget_set_no_show_all(password, TRUE);
  ui::SetAccessibleName(password, "Contraseña que se usará");
  preview = NewPreviewLabel();
  preview_scroll = NewPreviewFrame(preview);
  button_other = gtk_button_new_with_label("Otra");
  ui::SetAccessibleName(button_other, "Otra");
  gtk_widget_set_tooltip_text(button_other, "Generar otra contraseña");
  button_copy = gtk_button_new_with_label("Copiar");
  ui::SetAccessibleName(button_copy, "Copiar");
  gtk_widget_set_tooltip_text(button_copy,
                              "Copiar al portapapeles, de donde se borra pasado un tiempo");
  GtkWidget* actions = gtk_vbox_new(FALSE, 4);
  gtk_box_pack_start(GTK_BOX(actions), button_other, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(actions), button_copy, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), preview_scroll, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), actions, FALSE, FALSE, 0);
  // The preview's frame would take a visit of Tab of its own, with nothing
  // to do there.
  ui::SetTabOrder(row, {actions});
  gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), password, FALSE, FALSE, 0);

  meter = ui::NewStrengthMeter(password);
  gtk_widget_set_size_request(meter.bar, -1, 4);
  GtkWidget* strength_row = gtk_hbox_new(FALSE, 8);
  // The bar keeps its own thin height, centred on the word.
  GtkWidget* bar_holder = gtk_alignment_new(0.0f, 0.5f, 1.0f, 0.0f);
  gtk_container_add(GTK_CONTAINER(bar_holder), meter.bar);
  gtk_box_pack_start(GTK_BOX(strength_row), bar_holder, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(strength_row), meter.word, FALSE, FALSE, 0);
  // A fixed 80-pixel width for the strength word keeps the bar's length steady as the word
  // changes.
  gtk_widget_set_size_request(meter.word, 80, -1);
  gtk_box_pack_start(GTK_BOX(column), strength_row, FALSE, FALSE, 0);

  label_entropy = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(label_entropy), 0.0f, 0.5f);
  gtk_box_pack_start(GTK_BOX(column), label_entropy, FALSE, FALSE, 0);
  // Its line is kept while empty, so that the window never changes size.
  label_message = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(label_message), 0.0f, 0.5f);
  gtk_box_pack_start(GTK_BOX(column), label_message, FALSE, FALSE, 0);
  return column;
}

GtkWidget* TPasswordGenerator::BuildButtons() {
  GtkWidget* row = gtk_hbutton_box_new();
  gtk_button_box_set_layout(GTK_BUTTON_BOX(row), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(GTK_BOX(row), 6);
  button_cancel = gtk_button_new_with_label("Cancelar");
  ui::SetAccessibleName(button_cancel, "Cancelar");
  button_use = gtk_button_new_with_label("Usar");
  ui::SetAccessibleName(button_use, "Usar");
  gtk_box_pack_start(GTK_BOX(row), button_cancel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), button_use, FALSE, FALSE, 0);
  // Enter in any field, spin button or check box presses it.
  gtk_widget_set_can_default(button_use, TRUE);
  // gtk_window_set_default needs the can-default flag set just before.
  gtk_window_set_default(gtk_window(), button_use);
  // Escape presses Cancelar, so it closes the window as a click on it would.
  ui::PressOnEscape(gtk_window(), button_cancel);
  return row;
}

void TPasswordGenerator::ConnectHandlers() {
  // Switching tabs changes the notebook's page property, so changing the mode counts as an option
  // change.
  OnNotify<&TPasswordGenerator::OptionsChanged>(notebook_mode, "notify::page", this);
  for (GtkWidget* spin : {spin_length, spin_words}) {
    OnSignal<&TPasswordGenerator::OptionsChanged>(spin, "value-changed", this);
  }
  for (GtkWidget* check : {check_upper, check_lower, check_digits, check_symbols, check_look_alike,
                           check_capitalize}) {
    OnSignal<&TPasswordGenerator::OptionsChanged>(check, "toggled", this);
  }
  // Text fields report every edit, so each typed character is an option change.
  for (GtkWidget* field : {edit_extra, edit_excluded, edit_separator}) {
    OnSignal<&TPasswordGenerator::OptionsChanged>(field, "changed", this);
  }
  OnClicked<&TPasswordGenerator::button_otherClick>(button_other, this);
  OnClicked<&TPasswordGenerator::button_copyClick>(button_copy, this);
  OnClicked<&TPasswordGenerator::button_useClick>(button_use, this);
  OnClicked<&TPasswordGenerator::button_cancelClick>(button_cancel, this);
  OnDeleteEvent<&TPasswordGenerator::button_cancelClick>(window_, this);
}

bool TPasswordGenerator::PhraseMode() const {
  return gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook_mode)) == kPhrasePage;
}

// Reads both pages every time, whatever the mode, so the settings kept hold the values of both.
GeneratorSettings TPasswordGenerator::Settings() const {
  // A text the file could not keep (a control character pasted in) is
  // forgotten rather than kept damaged.
  const auto text = [](GtkWidget* field, std::size_t most) {
    std::string value = ui::EntryText(field);
    return IsStorableGeneratorText(value, most) ? value : std::string();
  };
  GeneratorSettings s;
  s.mode = PhraseMode() ? GeneratorMode::kPhrase : GeneratorMode::kCharacters;
  s.length = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin_length));
  s.upper = Checked(check_upper);
  s.lower = Checked(check_lower);
  s.digits = Checked(check_digits);
  s.symbols = Checked(check_symbols);
  s.avoid_look_alike = Checked(check_look_alike);
  s.extra = text(edit_extra, kStoredCharactersMax);
  s.excluded = text(edit_excluded, kStoredCharactersMax);
  s.words = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin_words));
  s.separator = text(edit_separator, kStoredSeparatorMax);
  s.capitalize = Checked(check_capitalize);
  return s;
}

void TPasswordGenerator::Generate() {
  // The options below take the fields' texts as typed, not Settings' filtered ones, so a character
  // Settings would forget still counts for this password.
  const GeneratorSettings s = Settings();
  try {
    if (s.mode == GeneratorMode::kPhrase) {
      const PhraseOptions options{s.words, ui::EntryText(edit_separator), s.capitalize};
      const Secret phrase = GeneratePhrase(options);
      // The phrase's entropy is computed from the number of words alone.
      Show(phrase, PhraseEntropyBits(options.words));
    } else {
      const GeneratorOptions options{s.length,
                                     s.upper,
                                     s.lower,
                                     s.digits,
                                     s.symbols,
                                     s.avoid_look_alike,
                                     ui::EntryText(edit_extra),
                                     ui::EntryText(edit_excluded)};
      // Computed before the password; a refusal from either call skips Show and lands in the
      // handler below.
      const double bits = PasswordEntropyBits(options);
      Show(GeneratePassword(options), bits);
    }
  } catch (const std::invalid_argument& e) {
    // The refusal replaces any earlier password instead of leaving it on show.
    ShowRefusal(e.what());
  }
}

void TPasswordGenerator::Show(const Secret& made, double bits) {
  // GTK wants a C string: the copy with its terminator is wiped as well.
  SecretBytes text(made.data(), made.data() + made.size());
  text.push_back('\0');
  const auto* c_text = reinterpret_cast<const char*>(text.data());
  // The hidden entry holds what Usar copies into the caller's field and Copiar puts on the
  // clipboard; the label shows the same text.
  gtk_entry_set_text(GTK_ENTRY(password), c_text);
  gtk_label_set_text(GTK_LABEL(preview), c_text);
  const std::string entropy =
      "Entropía: " + std::to_string(static_cast<long>(std::floor(bits))) + " bits";
  gtk_label_set_text(GTK_LABEL(label_entropy), entropy.c_str());
  // Clears an earlier refusal or copy note; the empty line stays in place.
  ShowMessage("", false);
  // Turns back on the buttons a refusal turned off.
  for (GtkWidget* button : {button_use, button_other, button_copy}) {
    gtk_widget_set_sensitive(button, TRUE);
  }
}

void TPasswordGenerator::ShowRefusal(const char* reason) {
  // With no password left, Usar, Otra and Copiar are turned off below.
  ClearPassword();
  gtk_label_set_text(GTK_LABEL(label_entropy), "");
  ShowMessage(AsSentence(reason), true);
  for (GtkWidget* button : {button_use, button_other, button_copy}) {
    gtk_widget_set_sensitive(button, FALSE);
  }
}

void TPasswordGenerator::ShowMessage(const std::string& text, bool error) {
  // One label serves notes and errors, so its colour is set on each call.
  ui::SetForeground(label_message, ui::ColorFromRgb(error ? kErrorRgb : kNoteRgb));
  gtk_label_set_text(GTK_LABEL(label_message), text.c_str());
  // The accessible name follows the text, so a screen reader hears the current message.
  ui::SetAccessibleName(label_message, text.c_str());
}

void TPasswordGenerator::ClearPassword() {
  ui::ClearEntry(password);
  // The preview's copy of the text goes too.
  gtk_label_set_text(GTK_LABEL(preview), "");
}

void TPasswordGenerator::button_copyClick() {
  const std::string_view text = gtk_entry_get_text(GTK_ENTRY(password));
  // An empty entry, as after a refusal, copies nothing and shows no message.
  if (text.empty()) return;
  if (ui::CopySecret(text)) {
    // Example: if SecretClearSeconds gave 30, the note reads "Copiada; se borrará del portapapeles
    // en 30 s.".
    ShowMessage("Copiada; se borrará del portapapeles en " +
                    std::to_string(ui::SecretClearSeconds()) + " s.",
                false);
  } else {
    ShowMessage("No se pudo copiar al portapapeles.", true);
  }
}

}  // namespace pivra
