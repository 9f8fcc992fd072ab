/*
 * Offers the export format in a modal form. The constructor collects every format
 * interop::CanWrite accepts, in AllFormats order. It then stacks the format row, the entry-count
 * sentence, the clear-text warning and the buttons, and wires Exportar and Cancelar to close with
 * Ok or Cancel. ChooseExportFormat hands the dialog to the owner, shows it, and on Ok maps the
 * combo's active row back through formats_. The combo's rows and formats_ come from the same list
 * in the same order, which is what lets a row index stand for a format.
 */
#include "ui/dialogs/export_dialog.h"

#include <memory>
#include <string>

#include "ui/kit/signal_glue.h"
#include "ui/kit/widgets.h"

namespace pivra {

// Defined outside the anonymous namespace so that the header's extern declaration gives other code
// the same sentence.
const char* const kClearTextWarning =
    "El archivo guardará las contraseñas sin cifrar: cualquiera que lo abra podrá leerlas.";

namespace {

constexpr int kTextWidth = 380;

// Zero and one have their own wording, and any other count is spelled with std::to_string; for
// example, 3 gives "Se exportarán las 3 entradas de la lista."
std::string CountText(std::size_t n) {
  if (n == 0) return "La lista está vacía: el archivo no tendrá entradas.";
  if (n == 1) return "Se exportará la única entrada de la lista.";
  return "Se exportarán las " + std::to_string(n) + " entradas de la lista.";
}

// The label is left-aligned and wraps at kTextWidth (380 pixels), while its height is left to GTK
// so that long sentences grow downward.
GtkWidget* NewWrappedLabel(const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_set_size_request(label, kTextWidth, -1);
  return label;
}

}  // namespace

std::optional<interop::Format> ChooseExportFormat(TForm& owner, std::size_t entry_count) {
  // The previous dialog of this owner goes now; this one stays until the next.
  TExportDialog& dialog = owner.Adopt(std::make_unique<TExportDialog>(entry_count));
  // Cancelar, Escape or a close by the frame give nullopt before the combo is read.
  if (dialog.ShowModal(owner) != ModalResult::kOk) return std::nullopt;
  return dialog.ChosenFormat();
}

TExportDialog::TExportDialog(std::size_t entry_count) {
  // formats_ must be filled before BuildFormatRow runs, because that method appends one combo row
  // per element.
  for (interop::Format format : interop::AllFormats()) {
    if (interop::CanWrite(format)) formats_.push_back(format);
  }
  gtk_widget_set_name(window_, "ExportDialog");
  gtk_window_set_title(gtk_window(), "Exportar entradas");
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER_ON_PARENT);
  label_count = NewWrappedLabel(CountText(entry_count));
  GtkWidget* column = gtk_vbox_new(FALSE, 12);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  gtk_box_pack_start(GTK_BOX(column), BuildFormatRow(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), label_count, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), BuildWarning(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), BuildButtons(), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  gtk_widget_show_all(column);
  // Default and focus go to Exportar only after the column is shown, and BuildButtons only allowed
  // it to be the default.
  gtk_widget_grab_default(button_exportar);
  gtk_widget_grab_focus(button_exportar);
  ui::PressOnEscape(gtk_window(), button_cancelar);
  OnClicked<&TExportDialog::ExportarClick>(button_exportar, this);
  OnClicked<&TExportDialog::CancelarClick>(button_cancelar, this);
  // Closing by the frame writes nothing, like Cancelar.
  OnDeleteEvent<&TExportDialog::CancelarClick>(window_, this);
}

GtkWidget* TExportDialog::BuildFormatRow() {
  combo_format = gtk_combo_box_text_new();
  for (interop::Format format : formats_) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo_format),
                                   std::string(interop::FormatLabel(format)).c_str());
  }
  // Row 0 is the first writable format. With no writable format the combo is empty, and the bounds
  // check in ChosenFormat returns nullopt.
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo_format), 0);
  ui::SetAccessibleName(combo_format, "Formato del archivo");
  // The underscore makes F the mnemonic, which moves focus to the combo.
  GtkWidget* label = gtk_label_new_with_mnemonic("_Formato:");
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), combo_format);
  GtkWidget* row = gtk_hbox_new(FALSE, 8);
  gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), combo_format, TRUE, TRUE, 0);
  return row;
}

GtkWidget* TExportDialog::BuildWarning() {
  GtkWidget* icon = gtk_image_new_from_stock(GTK_STOCK_DIALOG_WARNING, GTK_ICON_SIZE_DIALOG);
  gtk_misc_set_alignment(GTK_MISC(icon), 0.5f, 0.0f);
  label_warning = NewWrappedLabel(kClearTextWarning);
  // The warning is 324 pixels wide (kTextWidth minus 56), narrower than the count text, because
  // the icon shares its row.
  gtk_widget_set_size_request(label_warning, kTextWidth - 56, -1);
  GtkWidget* row = gtk_hbox_new(FALSE, 8);
  gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), label_warning, TRUE, TRUE, 0);
  return row;
}

GtkWidget* TExportDialog::BuildButtons() {
  GtkWidget* buttons = gtk_hbutton_box_new();
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(GTK_BOX(buttons), 6);
  button_exportar = gtk_button_new_with_label("Exportar…");
  button_cancelar = gtk_button_new_with_label("Cancelar");
  // Cancelar is added first, so with the box laid out at its end Exportar comes last on the right.
  // Each button's accessible name is its own label.
  for (GtkWidget* button : {button_cancelar, button_exportar}) {
    ui::SetAccessibleName(button, gtk_button_get_label(GTK_BUTTON(button)));
    gtk_container_add(GTK_CONTAINER(buttons), button);
  }
  gtk_widget_set_can_default(button_exportar, TRUE);
  return buttons;
}

std::optional<interop::Format> TExportDialog::ChosenFormat() const {
  const int active = gtk_combo_box_get_active(GTK_COMBO_BOX(combo_format));
  // Covers both no active row (-1) and an index past formats_; either way the result is nullopt.
  if (active < 0 || static_cast<std::size_t>(active) >= formats_.size()) return std::nullopt;
  return formats_[static_cast<std::size_t>(active)];
}

}  // namespace pivra
