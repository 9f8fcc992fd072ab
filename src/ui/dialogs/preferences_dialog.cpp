/*
 * Builds and runs the modal "Preferencias" window. It holds a session-lock frame with the idle
 * minutes and three checks, a clipboard-seconds frame, and Cancelar and Aceptar buttons. The
 * constructor fills the controls from the current SessionSettings and wires both buttons and the
 * frame's close, and Chosen reads the controls back. ChoosePreferences shows the window and saves
 * the choice for the user. It returns the choice only when Aceptar was pressed and the save
 * succeeded.
 */
#include "ui/dialogs/preferences_dialog.h"

#include <memory>

#include "common/file_io.h"
#include "ui/app/app_state.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/signal_glue.h"
#include "ui/kit/widgets.h"

namespace pivra {
namespace {

// A whole-number spin with step 1 that takes only digits; Enter in it activates the window's
// default button, which BuildWindow makes Aceptar.
GtkWidget* NewSpin(const char* name, int lowest, int highest, int value) {
  GtkWidget* spin = gtk_spin_button_new_with_range(lowest, highest, 1);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(spin), 0);
  gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
  gtk_entry_set_activates_default(GTK_ENTRY(spin), TRUE);
  ui::SetAccessibleName(spin, name);
  return spin;
}

GtkWidget* NewCheck(const char* text, bool active) {
  GtkWidget* check = gtk_check_button_new_with_label(text);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), active);
  ui::SetAccessibleName(check, text);
  return check;
}

// A label, the spin button it names and a word after it, in one row.
GtkWidget* SpinRow(const char* text, GtkWidget* spin, const char* unit) {
  GtkWidget* row = gtk_hbox_new(FALSE, 6);
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), spin);
  gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), spin, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), gtk_label_new(unit), FALSE, FALSE, 0);
  return row;
}

GtkWidget* Framed(const char* title, GtkWidget* content) {
  GtkWidget* frame = gtk_frame_new(title);
  // The border goes on the content, so the content sits 8 pixels inside the frame.
  gtk_container_set_border_width(GTK_CONTAINER(content), 8);
  gtk_container_add(GTK_CONTAINER(frame), content);
  return frame;
}

bool Checked(GtkWidget* check) {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)) != FALSE;
}

// Enter in a spin presses Aceptar at once, so the value may still be only typed text. Without the
// update, Chosen would read the older number.
int SpinValue(GtkWidget* spin) {
  gtk_spin_button_update(GTK_SPIN_BUTTON(spin));  // a number typed but not yet taken
  return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin));
}

}  // namespace

TPreferencesDialog::TPreferencesDialog(const SessionSettings& settings) {
  BuildWindow(settings);
  OnClicked<&TPreferencesDialog::button_aceptarClick>(button_aceptar, this);
  OnClicked<&TPreferencesDialog::button_cancelarClick>(button_cancelar, this);
  // Closing by the frame counts as Cancelar, so ShowModal reports kCancel and ChoosePreferences
  // saves nothing.
  OnDeleteEvent<&TPreferencesDialog::button_cancelarClick>(window_, this);
}

void TPreferencesDialog::BuildWindow(const SessionSettings& settings) {
  gtk_widget_set_name(window_, "Preferencias");
  gtk_window_set_title(gtk_window(), "Preferencias");
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER_ON_PARENT);
  GtkWidget* column = gtk_vbox_new(FALSE, 10);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  gtk_box_pack_start(GTK_BOX(column), BuildLockFrame(settings), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), BuildClipboardFrame(settings), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), BuildButtons(), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  // Shows the window's contents; the window itself is not shown here.
  gtk_widget_show_all(column);
  // BuildButtons has already marked Aceptar as able to be default, which this grab needs. Enter in
  // a spin button then presses it.
  gtk_widget_grab_default(button_aceptar);
  ui::PressOnEscape(gtk_window(), button_cancelar);
  // Focus starts on the idle minutes, the first control of the window.
  gtk_widget_grab_focus(spin_minutes_idle);
}

GtkWidget* TPreferencesDialog::BuildLockFrame(const SessionSettings& settings) {
  // Idle minutes range from 0 to kMinutesIdleMax, and the row's text tells the user that 0 means
  // never.
  spin_minutes_idle = NewSpin("Minutos sin uso", 0, kMinutesIdleMax, settings.minutes_idle);
  check_screen_lock = NewCheck("Al activarse el salvapantallas o el bloqueo de la pantalla",
                               settings.on_screen_lock);
  check_suspend = NewCheck("Antes de que la computadora se suspenda", settings.on_suspend);
  check_minimize = NewCheck("Al minimizar la ventana", settings.on_minimize);
  GtkWidget* rows = gtk_vbox_new(FALSE, 6);
  gtk_box_pack_start(
      GTK_BOX(rows),
      SpinRow("Tras", spin_minutes_idle, "minutos sin uso del escritorio (0: nunca)"), FALSE, FALSE,
      0);
  for (GtkWidget* check : {check_screen_lock, check_suspend, check_minimize}) {
    gtk_box_pack_start(GTK_BOX(rows), check, FALSE, FALSE, 0);
  }
  return Framed("Bloquear la sesión", rows);
}

GtkWidget* TPreferencesDialog::BuildClipboardFrame(const SessionSettings& settings) {
  spin_clipboard_seconds = NewSpin("Segundos en el portapapeles", kClipboardSecondsMin,
                                   kClipboardSecondsMax, settings.clipboard_seconds);
  return Framed("Portapapeles",
                SpinRow("Borrar la contraseña copiada tras", spin_clipboard_seconds, "segundos"));
}

GtkWidget* TPreferencesDialog::BuildButtons() {
  GtkWidget* buttons = gtk_hbutton_box_new();
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(GTK_BOX(buttons), 6);
  button_aceptar = gtk_button_new_with_label("Aceptar");
  button_cancelar = gtk_button_new_with_label("Cancelar");
  // Cancelar is added before Aceptar, so the end layout leaves Aceptar rightmost. Each button's
  // accessible name is its label.
  for (GtkWidget* button : {button_cancelar, button_aceptar}) {
    ui::SetAccessibleName(button, gtk_button_get_label(GTK_BUTTON(button)));
    gtk_container_add(GTK_CONTAINER(buttons), button);
  }
  gtk_widget_set_can_default(button_aceptar, TRUE);
  return buttons;
}

SessionSettings TPreferencesDialog::Chosen() const {
  // Starts from a default SessionSettings and fills in the five values the window shows.
  SessionSettings chosen;
  chosen.minutes_idle = SpinValue(spin_minutes_idle);
  chosen.on_screen_lock = Checked(check_screen_lock);
  chosen.on_suspend = Checked(check_suspend);
  chosen.on_minimize = Checked(check_minimize);
  chosen.clipboard_seconds = SpinValue(spin_clipboard_seconds);
  return chosen;
}

std::optional<SessionSettings> ChoosePreferences(TForm& owner, const std::string& user,
                                                 const SessionSettings& current) {
  TPreferencesDialog& dialog = owner.Adopt(std::make_unique<TPreferencesDialog>(current));
  // Anything but kOk, whether Cancelar, Escape or a frame close, returns nothing and writes no
  // file.
  if (dialog.ShowModal(owner) != ModalResult::kOk) return std::nullopt;
  // Read once, so the values stored are the same ones returned.
  const SessionSettings chosen = dialog.Chosen();
  try {
    SaveSessionSettings(AppPaths(), user, chosen);
  } catch (const std::exception& e) {
    // A failed save shows the exception's text and returns nullopt, so the caller keeps its
    // current settings even though Aceptar was pressed.
    ui::ShowError(owner.gtk_window(),
                  std::string("No se pudieron guardar las preferencias: ") + e.what());
    return std::nullopt;
  }
  return chosen;
}

}  // namespace pivra
