/*
 * Runs the master-password change as a modal form. OpenChangePasswordDialog gives a new
 * TChangePasswordDialog to the owner, shows it, takes any keys the OK path stored, and then has
 * the form drop its secrets. OkClick reads the three masked fields into TypedText holders, which
 * wipe their copies on every return. It refuses an empty, mismatched or unchanged new password
 * before any key derivation, then calls the maker in the background. new_keys_ is set only when
 * the maker returned keys, and TakeNewKeys must come before Forget, which resets it.
 */
#include "ui/dialogs/change_password_dialog.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "common/secret.h"
#include "passwords/password_strength.h"
#include "ui/kit/background_work.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/pictures.h"
#include "ui/kit/secret_clipboard.h"

namespace pivra {
namespace {

constexpr std::uint32_t kPanelColour = 0xFFF8C6;
constexpr ui::LabelStyle kFieldLabel{0x1F5FBF, 13, true, true, false};
constexpr int kDialogWidth = 470;
constexpr int kDialogHeight = 196;
constexpr int kFieldX = 200;
constexpr int kFieldWidth = 186;
constexpr int kFieldHeight = 28;

constexpr const char* kWrongCurrent = "La clave actual no es correcta.";
constexpr const char* kEmptyNew = "La clave nueva no puede estar vacía.";
constexpr const char* kNewDiffer = "Las dos claves nuevas no coinciden; escríbalas otra vez.";
constexpr const char* kSameAsCurrent =
    "La clave nueva es la misma que la actual; escriba otra distinta.";

// The field's text, wiped when it goes out of scope.
class TypedText {
 public:
  // Copies the field's text here, and the copy lives only as long as this object, so each early
  // return in OkClick still reaches the wipe.
  explicit TypedText(GtkWidget* field) : text_(ui::EntryText(field)) {}
  ~TypedText() { WipeString(text_); }
  // Copying is deleted so that no second string can hold the text past the destructor's wipe.
  TypedText(const TypedText&) = delete;
  TypedText& operator=(const TypedText&) = delete;
  std::string_view view() const { return text_; }

 private:
  std::string text_;
};

// Every password field of this dialog is masked and gets the same wiring from
// ui::WirePasswordEntry.
GtkWidget* NewPasswordField(const char* accessible_name) {
  GtkWidget* field = ui::NewTextField(accessible_name, /*masked=*/true);
  ui::WirePasswordEntry(field);
  return field;
}

}  // namespace

std::optional<DerivedKeys> OpenChangePasswordDialog(TForm& owner, const std::string& user,
                                                    NewKeysMaker make_keys) {
  // The previous dialog of this owner goes now; this one stays until the next.
  TChangePasswordDialog& form =
      owner.Adopt(std::make_unique<TChangePasswordDialog>(user, std::move(make_keys)));
  form.ShowModal(owner);
  // Taken before Forget, which resets new_keys_; after Cancelar or a close by the frame this is
  // nullopt.
  std::optional<DerivedKeys> keys = form.TakeNewKeys();
  // The owner keeps the form until the next dialog, so the fields are emptied and the maker
  // released now, not at destruction.
  form.Forget();
  return keys;
}

TChangePasswordDialog::TChangePasswordDialog(std::string user, NewKeysMaker make_keys)
    : user_(std::move(user)), make_keys_(std::move(make_keys)), cross_(ui::ClosePicture()) {
  gtk_widget_set_name(window_, "ChangePassword");
  gtk_window_set_title(gtk_window(), "Cambiar clave maestra");
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER_ON_PARENT);
  GtkWidget* panel = gtk_event_box_new();
  gtk_widget_set_size_request(panel, kDialogWidth, kDialogHeight);
  ui::SetBackground(panel, ui::ColorFromRgb(kPanelColour));
  gtk_container_add(GTK_CONTAINER(window_), panel);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(panel), fixed);
  BuildControls(fixed);
  ui::SetTabOrder(fixed, {ed_current, ed_new, ed_repeat, button_ok, button_cancel});
  OnClicked<&TChangePasswordDialog::OkClick>(button_ok, this);
  OnClicked<&TChangePasswordDialog::CancelClick>(button_cancel, this);
  // Closing by the frame changes nothing, like Cancelar.
  OnDeleteEvent<&TChangePasswordDialog::CancelClick>(window_, this);
  ui::PressOnEscape(gtk_window(), button_cancel);
  gtk_widget_show_all(panel);
  gtk_widget_grab_focus(ed_current);
}

void TChangePasswordDialog::BuildControls(GtkWidget* fixed) {
  ed_current = NewPasswordField("Clave actual");
  label_current = ui::PlaceLabelledField(
      fixed, ed_current, {kFieldX, 20, kFieldWidth, kFieldHeight}, "Clave actual:", kFieldLabel);
  ed_new = NewPasswordField("Clave nueva");
  label_new = ui::PlaceLabelledField(fixed, ed_new, {kFieldX, 64, kFieldWidth, kFieldHeight},
                                     "Clave nueva:", kFieldLabel);
  // In the gap under the new password; the user's name counts as a word an
  // attacker would try.
  strength_new = ui::NewStrengthMeter(ed_new, [this] { return UserWords({user_}); });
  // The bar sits at y 93, in the gap between the new field (64 to 92) and the repeat field at 102.
  // The word starts 6 pixels past the field's right edge: 200 + 186 + 6 = 392.
  ui::PlaceAt(fixed, strength_new.bar, kFieldX, 93, kFieldWidth, 3);
  ui::PlaceAt(fixed, strength_new.word, kFieldX + kFieldWidth + 6, 70, 72, 15);
  ed_repeat = NewPasswordField("Repita la clave nueva");
  label_repeat = ui::PlaceLabelledField(fixed, ed_repeat, {kFieldX, 102, kFieldWidth, kFieldHeight},
                                        "Repita la clave nueva:", kFieldLabel);

  button_ok = gtk_button_new_with_label("Aceptar");
  ui::SetAccessibleName(button_ok, "Aceptar");
  ui::PlaceAt(fixed, button_ok, 166, 146, 110, 36);
  gtk_widget_set_can_default(button_ok, TRUE);
  gtk_window_set_default(gtk_window(), button_ok);
  button_cancel = ui::NewPictureButton("Cancelar", cross_.get());
  ui::SetAccessibleName(button_cancel, "Cancelar");
  ui::PlaceAt(fixed, button_cancel, 282, 146, 104, 36);
}

std::optional<DerivedKeys> TChangePasswordDialog::TakeNewKeys() {
  // Moving from an optional leaves it engaged with a moved-from value, so the reset is what makes
  // a second call return nullopt.
  std::optional<DerivedKeys> keys = std::move(new_keys_);
  new_keys_.reset();
  return keys;
}

void TChangePasswordDialog::Forget() {
  for (GtkWidget* field : {ed_current, ed_new, ed_repeat}) ui::ClearEntry(field);
  // Dropping the callable also lets go of anything it captured.
  make_keys_ = nullptr;
  new_keys_.reset();
}

// Every refusal goes through here: first the message, then the optional clear, and focus last, so
// the cursor lands in the field to retype.
void TChangePasswordDialog::Refuse(const char* text, GtkWidget* field, bool clear) {
  ui::ShowMessage(gtk_window(), text);
  if (clear) ui::ClearEntry(field);
  gtk_widget_grab_focus(field);
}

void TChangePasswordDialog::OkClick() {
  const TypedText current(ed_current);
  const TypedText typed(ed_new);
  const TypedText repeated(ed_repeat);
  // What needs no key derivation is refused first.
  if (typed.view().empty()) return Refuse(kEmptyNew, ed_new, false);
  // A mismatch empties only the repeat field, so the new password stays typed once.
  if (typed.view() != repeated.view()) return Refuse(kNewDiffer, ed_repeat, true);
  // When the new password is the current one, both new fields are emptied: the repeat field here,
  // the new field through Refuse, which also focuses it.
  if (typed.view() == current.view()) {
    ui::ClearEntry(ed_repeat);
    return Refuse(kSameAsCurrent, ed_new, true);
  }
  std::optional<DerivedKeys> keys;
  try {
    // One or two Argon2id runs: the dialog stays drawn meanwhile.
    const ui::WorkEnd end =
        ui::RunInBackground(window_, [&] { keys = make_keys_(current.view(), typed.view()); });
    // If the window was closed during the work, any keys made are dropped and the dialog ends as
    // Cancel, so the caller gets nullopt.
    if (end == ui::WorkEnd::kWindowClosed) {
      keys.reset();
      CloseModal(ModalResult::kCancel);
      return;
    }
  } catch (const std::exception& error) {
    // Argon2id could not run, or data.ini could not be read: nothing changed.
    ui::ShowError(gtk_window(), error.what());
    // The fields keep their text, so Aceptar can be pressed again.
    return;
  }
  // nullopt from the maker means current was not the user's password, so only that field is
  // emptied.
  if (!keys) return Refuse(kWrongCurrent, ed_current, true);
  new_keys_ = std::move(keys);
  // Stored before closing, so the TakeNewKeys call after ShowModal finds it.
  CloseModal(ModalResult::kOk);
}

void TChangePasswordDialog::CancelClick() {
  CloseModal(ModalResult::kCancel);
}

}  // namespace pivra
