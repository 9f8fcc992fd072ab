#include "ui/dialogs/password_generator_dialog.h"

#include <memory>

#include "common/secret.h"
#include "passwords/password_generator.h"
#include "ui/kit/pictures.h"
#include "ui/kit/signal_glue.h"

namespace pivra {
namespace {

constexpr int kPreviewPixels = 14;
constexpr const char* kNoGroup = "Elija al menos un grupo de caracteres.";

GtkWidget* NewCheck(const char* text, bool active) {
  GtkWidget* check = gtk_check_button_new_with_label(text);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), active ? TRUE : FALSE);
  ui::SetAccessibleName(check, text);
  return check;
}

// A read-only field that takes no focus and no mouse selection, so the
// password never lands in the X selection by itself.
GtkWidget* NewPreviewField() {
  GtkWidget* field = gtk_entry_new();
  gtk_editable_set_editable(GTK_EDITABLE(field), FALSE);
  gtk_widget_set_can_focus(field, FALSE);
  g_signal_connect(
      field, "button-press-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer) -> gboolean { return TRUE; }), nullptr);
  PangoFontDescription* font = pango_font_description_from_string("Monospace");
  pango_font_description_set_absolute_size(font, kPreviewPixels * PANGO_SCALE);
  gtk_widget_modify_font(field, font);
  pango_font_description_free(font);
  ui::SetAccessibleName(field, "Contraseña generada");
  return field;
}

struct ButtonTarget {
  TForm* owner;
  GtkWidget* field;
};

}  // namespace

bool RunPasswordGenerator(TForm& owner, GtkWidget* password_field) {
  // The previous generator of this owner goes now; this one stays until the next.
  TPasswordGenerator* form = &owner.Adopt(std::make_unique<TPasswordGenerator>());
  const bool used = form->ShowModal(owner) == ModalResult::kOk;
  // From one field's buffer to the other's: GTK wipes both as they change.
  if (used) {
    gtk_entry_set_text(GTK_ENTRY(password_field), gtk_entry_get_text(GTK_ENTRY(form->preview)));
  }
  // The closed window keeps no password while it waits.
  ui::ClearEntry(form->preview);
  return used;
}

GtkWidget* NewPasswordGeneratorButton(TForm& owner, GtkWidget* password_field) {
  ui::PixbufPtr die = ui::DiePicture();
  GtkWidget* button = gtk_button_new();
  gtk_container_add(GTK_CONTAINER(button), gtk_image_new_from_pixbuf(die.get()));
  gtk_widget_set_tooltip_text(button, "Generar una contraseña");
  ui::SetAccessibleName(button, "Generar contraseña");
  auto on_click = +[](GtkButton* clicked, gpointer data) {
    auto* target = static_cast<ButtonTarget*>(data);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(clicked));
    ui::RunGuarded(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                   [target] { RunPasswordGenerator(*target->owner, target->field); });
  };
  g_signal_connect_data(
      button, "clicked", G_CALLBACK(on_click), new ButtonTarget{&owner, password_field},
      [](gpointer doomed, GClosure*) { delete static_cast<ButtonTarget*>(doomed); },
      GConnectFlags(0));
  return button;
}

TPasswordGenerator::TPasswordGenerator() {
  gtk_widget_set_name(window_, "PasswordGenerator");
  gtk_window_set_title(gtk_window(), "Generar contraseña");
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER_ON_PARENT);
  GtkWidget* column = gtk_vbox_new(FALSE, 8);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  gtk_container_add(GTK_CONTAINER(window_), column);
  gtk_box_pack_start(GTK_BOX(column), BuildOptions(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), BuildPreview(), FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(column), BuildButtons(), FALSE, FALSE, 0);
  ConnectHandlers();
  gtk_widget_show_all(column);
  Generate();
}

GtkWidget* TPasswordGenerator::BuildOptions() {
  GtkWidget* grid = gtk_table_new(4, 2, FALSE);
  gtk_table_set_row_spacings(GTK_TABLE(grid), 4);
  gtk_table_set_col_spacings(GTK_TABLE(grid), 16);
  GtkWidget* length_row = gtk_hbox_new(FALSE, 6);
  GtkWidget* length_label = gtk_label_new("Longitud:");
  spin_length = gtk_spin_button_new_with_range(kMinGeneratedLength, kMaxGeneratedLength, 1);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_length), kDefaultGeneratedLength);
  gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin_length), TRUE);
  ui::SetAccessibleName(spin_length, "Longitud");
  gtk_box_pack_start(GTK_BOX(length_row), length_label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(length_row), spin_length, FALSE, FALSE, 0);
  gtk_table_attach_defaults(GTK_TABLE(grid), length_row, 0, 2, 0, 1);

  check_upper = NewCheck("Mayúsculas (A-Z)", true);
  check_lower = NewCheck("Minúsculas (a-z)", true);
  check_digits = NewCheck("Dígitos (0-9)", true);
  check_symbols = NewCheck("Símbolos (!#$%...)", true);
  gtk_table_attach_defaults(GTK_TABLE(grid), check_upper, 0, 1, 1, 2);
  gtk_table_attach_defaults(GTK_TABLE(grid), check_lower, 1, 2, 1, 2);
  gtk_table_attach_defaults(GTK_TABLE(grid), check_digits, 0, 1, 2, 3);
  gtk_table_attach_defaults(GTK_TABLE(grid), check_symbols, 1, 2, 2, 3);
  check_look_alike = NewCheck("evitar caracteres parecidos", false);
  gtk_widget_set_tooltip_text(check_look_alike, "Sin l, 1, I, O ni 0");
  gtk_table_attach_defaults(GTK_TABLE(grid), check_look_alike, 0, 2, 3, 4);
  return grid;
}

GtkWidget* TPasswordGenerator::BuildPreview() {
  GtkWidget* column = gtk_vbox_new(FALSE, 4);
  GtkWidget* row = gtk_hbox_new(FALSE, 6);
  preview = NewPreviewField();
  gtk_entry_set_width_chars(GTK_ENTRY(preview), 32);
  button_other = gtk_button_new_with_label("Otra");
  ui::SetAccessibleName(button_other, "Otra");
  gtk_widget_set_tooltip_text(button_other, "Generar otra contraseña");
  gtk_box_pack_start(GTK_BOX(row), preview, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), button_other, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);

  meter = ui::NewStrengthMeter(preview);
  gtk_widget_set_size_request(meter.bar, -1, 4);
  GtkWidget* strength_row = gtk_hbox_new(FALSE, 8);
  // The bar keeps its own thin height, centred on the word.
  GtkWidget* bar_holder = gtk_alignment_new(0.0f, 0.5f, 1.0f, 0.0f);
  gtk_container_add(GTK_CONTAINER(bar_holder), meter.bar);
  gtk_box_pack_start(GTK_BOX(strength_row), bar_holder, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(strength_row), meter.word, FALSE, FALSE, 0);
  gtk_widget_set_size_request(meter.word, 80, -1);
  gtk_box_pack_start(GTK_BOX(column), strength_row, FALSE, FALSE, 0);

  // Its line is kept while empty, so that the window never changes size.
  label_no_group = gtk_label_new("");
  ui::SetForeground(label_no_group, ui::ColorFromRgb(0xC62828));
  gtk_box_pack_start(GTK_BOX(column), label_no_group, FALSE, FALSE, 0);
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
  gtk_widget_set_can_default(button_use, TRUE);
  gtk_window_set_default(gtk_window(), button_use);
  ui::PressOnEscape(gtk_window(), button_cancel);
  return row;
}

void TPasswordGenerator::ConnectHandlers() {
  OnSignal<&TPasswordGenerator::OptionsChanged>(spin_length, "value-changed", this);
  for (GtkWidget* check :
       {check_upper, check_lower, check_digits, check_symbols, check_look_alike}) {
    OnSignal<&TPasswordGenerator::OptionsChanged>(check, "toggled", this);
  }
  OnClicked<&TPasswordGenerator::button_otherClick>(button_other, this);
  OnClicked<&TPasswordGenerator::button_useClick>(button_use, this);
  OnClicked<&TPasswordGenerator::button_cancelClick>(button_cancel, this);
  OnDeleteEvent<&TPasswordGenerator::button_cancelClick>(window_, this);
}

void TPasswordGenerator::Generate() {
  const auto active = [](GtkWidget* check) {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)) == TRUE;
  };
  GeneratorOptions options;
  options.length = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin_length));
  options.upper = active(check_upper);
  options.lower = active(check_lower);
  options.digits = active(check_digits);
  options.symbols = active(check_symbols);
  options.avoid_look_alike = active(check_look_alike);
  const bool any_group = options.upper || options.lower || options.digits || options.symbols;
  const char* hint = any_group ? "" : kNoGroup;
  gtk_label_set_text(GTK_LABEL(label_no_group), hint);
  ui::SetAccessibleName(label_no_group, hint);
  gtk_widget_set_sensitive(button_use, any_group ? TRUE : FALSE);
  gtk_widget_set_sensitive(button_other, any_group ? TRUE : FALSE);
  if (!any_group) {
    gtk_entry_set_text(GTK_ENTRY(preview), "");
    return;
  }
  const Secret password = GeneratePassword(options);
  // GTK wants a C string: the copy with its terminator is wiped as well.
  SecretBytes text(password.data(), password.data() + password.size());
  text.push_back('\0');
  gtk_entry_set_text(GTK_ENTRY(preview), reinterpret_cast<const char*>(text.data()));
}

}  // namespace pivra
