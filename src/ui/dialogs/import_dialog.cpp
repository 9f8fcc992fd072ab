/*
 * Shows what importing a file would add to the entry list before anything changes, and returns
 * that preview only when Importar accepts it. The constructor puts each readable format in the
 * combo, builds the window and reads the file once. That read uses the detected format or, with
 * none, lets the core judge from the content. Each read replaces preview_. Then either ShowSummary
 * draws the counts, message and lists, or ShowNothingToImport shows one reason with Importar
 * disabled. Choosing another format reads the file again.
 */
#include "ui/dialogs/import_dialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interop/entry_files.h"
#include "ui/kit/signal_glue.h"
#include "ui/kit/widgets.h"

namespace pivra {
namespace {

// Wide enough for the longest sentence of what is left behind on two lines.
constexpr int kTextWidth = 460;
// The bullet's column: each sentence label asks for kTextWidth minus this, 460 - 16 = 444 pixels,
// so a bulleted row is as wide as an unbulleted label.
constexpr int kBulletWidth = 16;
constexpr std::uint32_t kErrorColour = 0xB00000;

constexpr const char* kFoundText = "Entradas en el archivo:";
constexpr const char* kAlreadyText = "Ya están en la lista (no se importan):";
constexpr const char* kToAddText = "Se agregarán a la lista:";

// A label of several lines, wrapped at the dialog's width (a long path, too).
GtkWidget* NewWrappedLabel() {
  GtkWidget* label = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.0f);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  // Breaks between words and, inside a word longer than a line (a path without spaces), between
  // characters; the size request below fixes the wrap width while the height of -1 grows with the
  // lines.
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_widget_set_size_request(label, kTextWidth, -1);
  return label;
}

GtkWidget* NewLeftLabel(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
  return label;
}

// Fills `box` with a heading and one bulleted sentence a row, each wrapped
// under its own start; hides it when there is no sentence.
void ShowList(GtkWidget* box, const char* heading, const std::vector<std::string>& sentences) {
  // Drops the rows of an earlier call first, so reading again after a format change replaces the
  // list instead of adding to it.
  gtk_container_foreach(
      GTK_CONTAINER(box), [](GtkWidget* child, gpointer) { gtk_widget_destroy(child); }, nullptr);
  if (sentences.empty()) {
    gtk_widget_hide(box);
    return;
  }
  gtk_box_pack_start(GTK_BOX(box), NewLeftLabel(heading), FALSE, FALSE, 0);
  for (const std::string& sentence : sentences) {
    GtkWidget* bullet = gtk_label_new("•");
    gtk_misc_set_alignment(GTK_MISC(bullet), 0.5f, 0.0f);
    GtkWidget* text = NewWrappedLabel();
    gtk_widget_set_size_request(text, kTextWidth - kBulletWidth, -1);
    ui::SetLabelText(text, sentence);
    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_widget_set_size_request(bullet, kBulletWidth, -1);
    gtk_box_pack_start(GTK_BOX(row), bullet, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), text, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
  }
  // New children start hidden, and an earlier empty call may have hidden the box itself, so
  // everything is shown again here.
  gtk_widget_show_all(box);
}

// Shows `label` with `text`, or hides it when there is none.
void ShowText(GtkWidget* label, const std::string& text) {
  ui::SetLabelText(label, text);
  gtk_widget_set_visible(label, text.empty() ? FALSE : TRUE);
}

// A fault is drawn in red, any other note in the theme's colour.
void ShowMessageText(GtkWidget* label, const std::string& text, bool error) {
  if (error) {
    ui::SetForeground(label, ui::ColorFromRgb(kErrorColour));
  } else {
    // Restores the theme's colour: the label is reused across reads, and a note after an earlier
    // error would otherwise stay red.
    gtk_widget_modify_fg(label, GTK_STATE_NORMAL, nullptr);
  }
  ShowText(label, text);
}

// The reason of an EntryFileError ("PATH[:LINE]: why") without the path the
// dialog shows already: " (línea 3): why." or ": why.".
std::string ReasonFor(const std::string& what, const std::string& path) {
  // Example with path notes.csv: "notes.csv:3: bad field" leaves "3: bad field"; the digits before
  // the colon give " (línea 3)", the space is dropped, and the result is " (línea 3): bad field.".
  // "notes.csv: empty" has no digits and gives ": empty.".
  std::string_view rest = what;
  if (!rest.starts_with(path + ":")) return ": " + what;
  rest.remove_prefix(path.size() + 1);
  std::string reason;
  const std::size_t digits = rest.find_first_not_of("0123456789");
  // At least one digit followed straight by a colon makes a line number; digits running to the end
  // (npos), or ended by anything else, stay part of the reason.
  if (digits > 0 && digits != std::string_view::npos && rest[digits] == ':') {
    reason = " (línea " + std::string(rest.substr(0, digits)) + ")";
    rest.remove_prefix(digits + 1);
  }
  if (rest.starts_with(" ")) rest.remove_prefix(1);
  reason += ": " + std::string(rest);
  // Adds a final period only when the core's reason lacks one, so it never doubles.
  if (!reason.ends_with(".")) reason += '.';
  return reason;
}

// The number, and for screen readers the sentence it completes.
void ShowCount(GtkWidget* label, const char* what, std::size_t n) {
  const std::string number = std::to_string(n);
  gtk_label_set_text(GTK_LABEL(label), number.c_str());
  ui::SetAccessibleName(label, (std::string(what) + " " + number).c_str());
}

}  // namespace

// Reads the file and builds the dialog under a busy cursor, then runs it modally. TakeAccepted
// hands over the preview only after Importar. Forget then drops whatever preview is left, such as
// one read before a cancel, because the owner keeps the closed dialog until the next one.
std::optional<interop::ImportPreview> OpenImportDialog(TForm& owner, const std::string& path,
                                                       std::optional<interop::Format> detected,
                                                       const EntryList& current,
                                                       const std::string& today) {
  std::unique_ptr<TImportDialog> made;
  {
    // The block ends the busy cursor before ShowModal, so it covers only the construction, where
    // the file is read.
    const ui::BusyCursor busy(owner.window());  // the file is read before the dialog shows
    made = std::make_unique<TImportDialog>(path, detected, current, today);
  }
  // The previous dialog of this owner goes now; this one stays until the next.
  TImportDialog& dialog = owner.Adopt(std::move(made));
  dialog.ShowModal(owner);
  std::optional<interop::ImportPreview> accepted = dialog.TakeAccepted();
  dialog.Forget();
  return accepted;
}

// Order matters here. formats_ must be filled before BuildWindow lists it in the combo, and the
// combo's row must be chosen before ReadFile asks ChosenFormat. Handlers are connected only after
// the first read, so ReadUndetected setting the active row does not trigger FormatChanged and a
// second read.
TImportDialog::TImportDialog(std::string path, std::optional<interop::Format> detected,
                             const EntryList& current, std::string today)
    : path_(std::move(path)), current_(current), today_(std::move(today)) {
  for (interop::Format format : interop::AllFormats()) {
    if (interop::CanRead(format)) formats_.push_back(format);
  }
  BuildWindow(detected);
  if (detected) {
    // A detected format that cannot be read has no row, so the combo stays empty and ReadFile
    // reports the format as not recognised.
    ReadFile();
  } else {
    ReadUndetected();
  }
  OnSignal<&TImportDialog::FormatChanged>(combo_format, "changed", this);
  OnClicked<&TImportDialog::ImportarClick>(button_importar, this);
  OnClicked<&TImportDialog::CancelarClick>(button_cancelar, this);
  // Closing by the frame changes nothing, like Cancelar.
  OnDeleteEvent<&TImportDialog::CancelarClick>(window_, this);
}

void TImportDialog::BuildWindow(std::optional<interop::Format> detected) {
  gtk_widget_set_name(window_, "ImportDialog");
  gtk_window_set_title(gtk_window(), "Importar entradas");
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER_ON_PARENT);
  GtkWidget* column = gtk_vbox_new(FALSE, 10);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  gtk_box_pack_start(GTK_BOX(column), BuildFileRows(detected), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), BuildSummary(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), BuildButtons(), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  // Shows everything now, before the constructor's first read. That read then hides the parts it
  // has nothing for, and those hides must come after this call to stay in effect.
  gtk_widget_show_all(column);
  ui::PressOnEscape(gtk_window(), button_cancelar);
}

GtkWidget* TImportDialog::BuildFileRows(std::optional<interop::Format> detected) {
  label_file = NewWrappedLabel();
  gtk_widget_set_size_request(label_file, kTextWidth - 80, -1);
  ui::SetLabelText(label_file, path_);
  combo_format = gtk_combo_box_text_new();
  for (interop::Format format : formats_) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo_format),
                                   std::string(interop::FormatLabel(format)).c_str());
  }
  // Picks the row equal to `detected`; with nullopt, or a format without a row, no row matches and
  // the combo keeps no active row (-1).
  for (std::size_t k = 0; k < formats_.size(); ++k) {
    if (detected == formats_[k]) {
      gtk_combo_box_set_active(GTK_COMBO_BOX(combo_format), static_cast<int>(k));
    }
  }
  ui::SetAccessibleName(combo_format, "Formato del archivo");
  GtkWidget* format_label = NewLeftLabel("_Formato:");
  gtk_label_set_use_underline(GTK_LABEL(format_label), TRUE);
  gtk_label_set_mnemonic_widget(GTK_LABEL(format_label), combo_format);
  GtkWidget* rows = gtk_table_new(2, 2, FALSE);
  gtk_table_set_row_spacings(GTK_TABLE(rows), 8);
  gtk_table_set_col_spacings(GTK_TABLE(rows), 8);
  GtkWidget* file_label = NewLeftLabel("Archivo:");
  gtk_misc_set_alignment(GTK_MISC(file_label), 0.0f, 0.0f);
  gtk_table_attach(GTK_TABLE(rows), file_label, 0, 1, 0, 1, GTK_FILL, GTK_FILL, 0, 0);
  gtk_table_attach(GTK_TABLE(rows), label_file, 1, 2, 0, 1, GTK_FILL, GTK_FILL, 0, 0);
  gtk_table_attach(GTK_TABLE(rows), format_label, 0, 1, 1, 2, GTK_FILL, GTK_FILL, 0, 0);
  gtk_table_attach(GTK_TABLE(rows), combo_format, 1, 2, 1, 2, GTK_FILL, GTK_FILL, 0, 0);
  return rows;
}

GtkWidget* TImportDialog::BuildSummary() {
  table_counts = gtk_table_new(3, 2, FALSE);
  gtk_table_set_row_spacings(GTK_TABLE(table_counts), 4);
  gtk_table_set_col_spacings(GTK_TABLE(table_counts), 12);
  // Each caption is paired with the member that receives its number label, so the loop both builds
  // the rows and stores the labels ShowSummary fills.
  const std::pair<const char*, GtkWidget**> rows[] = {
      {kFoundText, &label_found}, {kAlreadyText, &label_already}, {kToAddText, &label_to_add}};
  guint row = 0;
  for (const auto& [text, number] : rows) {
    *number = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(*number), 1.0f, 0.5f);
    gtk_table_attach(GTK_TABLE(table_counts), NewLeftLabel(text), 0, 1, row, row + 1, GTK_FILL,
                     GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(table_counts), *number, 1, 2, row, row + 1, GTK_FILL, GTK_FILL, 0,
                     0);
    ++row;
  }
  label_message = NewWrappedLabel();
  box_left_behind = gtk_vbox_new(FALSE, 2);
  ui::SetAccessibleName(box_left_behind, "Lo que no se importa");
  box_warnings = gtk_vbox_new(FALSE, 2);
  ui::SetAccessibleName(box_warnings, "Avisos de la lectura");
  GtkWidget* inside = gtk_vbox_new(FALSE, 10);
  gtk_container_set_border_width(GTK_CONTAINER(inside), 8);
  for (GtkWidget* part : {table_counts, label_message, box_left_behind, box_warnings}) {
    gtk_box_pack_start(GTK_BOX(inside), part, FALSE, FALSE, 0);
  }
  GtkWidget* frame = gtk_frame_new("Antes de importar");
  gtk_container_add(GTK_CONTAINER(frame), inside);
  return frame;
}

GtkWidget* TImportDialog::BuildButtons() {
  GtkWidget* buttons = gtk_hbutton_box_new();
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(GTK_BOX(buttons), 6);
  button_importar = gtk_button_new_with_label("Importar");
  button_cancelar = gtk_button_new_with_label("Cancelar");
  // Cancelar is added first, so under the END layout Importar ends up rightmost; each button's
  // accessible name is its own label.
  for (GtkWidget* button : {button_cancelar, button_importar}) {
    ui::SetAccessibleName(button, gtk_button_get_label(GTK_BUTTON(button)));
    gtk_container_add(GTK_CONTAINER(buttons), button);
  }
  gtk_widget_set_can_default(button_importar, TRUE);
  return buttons;
}

std::optional<interop::Format> TImportDialog::ChosenFormat() const {
  const int active = gtk_combo_box_get_active(GTK_COMBO_BOX(combo_format));
  if (active < 0 || static_cast<std::size_t>(active) >= formats_.size()) return std::nullopt;
  return formats_[static_cast<std::size_t>(active)];
}

// Works once per acceptance: it clears accepted_ and moves the preview out, so a second call
// returns nullopt.
std::optional<interop::ImportPreview> TImportDialog::TakeAccepted() {
  if (!accepted_) return std::nullopt;
  accepted_ = false;
  std::optional<interop::ImportPreview> taken = std::move(preview_);
  preview_.reset();
  return taken;
}

void TImportDialog::FormatChanged() {
  const ui::BusyCursor busy(window_);
  ReadFile();
}

void TImportDialog::ImportarClick() {
  // accepted_ is how TakeAccepted knows the dialog closed through here; with no preview or nothing
  // to add, the click does nothing.
  if (!preview_ || preview_->to_add.empty()) return;
  accepted_ = true;
  CloseModal(ModalResult::kOk);
}

// Reads the file again as the format chosen; nothing of the list changes.
void TImportDialog::ReadFile() {
  // Dropped first, so a failed read leaves no preview of the previous format for Importar or
  // TakeAccepted.
  preview_.reset();
  const std::optional<interop::Format> format = ChosenFormat();
  if (!format) {
    ShowNothingToImport("No se reconoce el formato de este archivo: elija uno de la lista.", false);
    return;
  }
  try {
    preview_.emplace(interop::PreviewImport(path_, format, current_, today_));
  } catch (const interop::EntryFileError& e) {
    // Reads, for example, "No se puede importar el archivo como «X» (línea 3): bad field.", with
    // the format's label inside the quotes and ReasonFor's text after it.
    ShowNothingToImport("No se puede importar el archivo como «" +
                            std::string(interop::FormatLabel(*format)) + "»" +
                            ReasonFor(e.what(), path_),
                        true);
    return;
  }
  ShowSummary();
}

// What the first bytes did not show the core may still tell from the whole
// content (a file with no entries is JSON Lines); otherwise the person chooses.
void TImportDialog::ReadUndetected() {
  try {
    // No format is given, so PreviewImport decides from the content; if it cannot, the person is
    // asked to choose, without the error colour.
    preview_.emplace(interop::PreviewImport(path_, std::nullopt, current_, today_));
  } catch (const interop::EntryFileError&) {
    ShowNothingToImport("No se reconoce el formato de este archivo: elija uno de la lista.", false);
    return;
  }
  // Shows the format the core chose; the handlers are not connected yet, so this selection does
  // not read the file again.
  for (std::size_t k = 0; k < formats_.size(); ++k) {
    if (formats_[k] == preview_->format) {
      gtk_combo_box_set_active(GTK_COMBO_BOX(combo_format), static_cast<int>(k));
    }
  }
  ShowSummary();
}

void TImportDialog::ShowSummary() {
  const interop::ImportPreview& p = *preview_;
  // Example: a file of 5 entries, all 5 already in the list, shows 5, 5 and 0, the second message
  // below and a disabled Importar; a file with no entries shows the first message.
  ShowCount(label_found, kFoundText, p.found);
  ShowCount(label_already, kAlreadyText, p.already_there);
  ShowCount(label_to_add, kToAddText, p.to_add.size());
  gtk_widget_show(table_counts);
  std::string message;
  if (p.found == 0) {
    message = "El archivo no tiene entradas que importar.";
  } else if (p.to_add.empty()) {
    message = "Todas las entradas del archivo ya están en la lista: no hay nada que importar.";
  }
  ShowMessageText(label_message, message, false);
  ShowList(box_left_behind, "No se puede traer:", interop::LeftBehindSentences(p.left_behind));
  ShowList(box_warnings, "Avisos:", p.warnings);
  const bool can_import = !p.to_add.empty();
  gtk_widget_set_sensitive(button_importar, can_import ? TRUE : FALSE);
  if (can_import) {
    gtk_widget_grab_default(button_importar);
    gtk_widget_grab_focus(button_importar);
  }
}

void TImportDialog::ShowNothingToImport(const std::string& why, bool error) {
  gtk_widget_hide(table_counts);
  ShowMessageText(label_message, why, error);
  ShowList(box_left_behind, "", {});
  ShowList(box_warnings, "", {});
  gtk_widget_set_sensitive(button_importar, FALSE);
  // Focus goes to the combo, the one control here that can lead to another read.
  gtk_widget_grab_focus(combo_format);
}

}  // namespace pivra
