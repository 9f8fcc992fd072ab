#include "ui/dialogs/edit_entry_dialog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "common/program_version.h"
#include "passwords/password_strength.h"
#include "ui/app/app_state.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/password_generator_dialog.h"
#include "ui/dialogs/password_row.h"
#include "ui/kit/email_file_ui.h"
#include "ui/kit/pictures.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/kit/widgets.h"

namespace pivra {
namespace {

constexpr std::uint32_t kPanelColour = 0xD4F6FA;
constexpr std::uint32_t kServiceColour = 0x1E8C2E;
constexpr ui::LabelStyle kAccountLabel{0xE0441B, 14, true, true, false};
constexpr ui::LabelStyle kSecretLabel{0x1F5FBF, 14, true, true, false};
constexpr int kHeadingGap = 6;  // a blank of the heading's 20-pixel font
// Wider than the design's 434 pixels by a column on the right, for the dice
// beside the eye and the strength word: no designed control moves.
constexpr int kDialogWidth = 490;

constexpr const char* kTouched = "pivra-touched";

// Marks a field the user changed ("changed" of an entry, of a memo's buffer).
void MarkTouched(gpointer, gpointer field) {
  g_object_set_data(G_OBJECT(field), kTouched, GINT_TO_POINTER(TRUE));
}

bool Touched(GtkWidget* field) {
  return g_object_get_data(G_OBJECT(field), kTouched) != nullptr;
}

// A field the user left alone keeps its bytes, also when they could only be
// shown approximately (not UTF-8) or in part (a text field holds at most
// 64 KB); a changed one takes the typed text, unless it reads as the
// original is shown.
std::string Edited(GtkWidget* field, const std::string& now, const std::string& original) {
  if (!Touched(field)) return original;
  return now == ui::ShownText(original) ? original : now;
}

GtkWidget* NewStockButton(const char* stock_id, const char* accessible_name) {
  GtkWidget* button = gtk_button_new_from_stock(stock_id);
  ui::SetAccessibleName(button, accessible_name);
  return button;
}

}  // namespace

std::optional<TData> RunEditEntryDialog(TForm& owner, const TData& entry, const std::string& user) {
  std::optional<std::vector<std::string>> emails = ui::LoadEmailsOrReport(owner.gtk_window());
  if (!emails) return std::nullopt;
  // Destroyed on every way out.
  auto form = std::make_unique<TForm6>();
  form->Fill(entry, *emails);
  SetPasswordGeneratorUser(form->button_generar_pass, user);
  if (form->ShowModal(owner) != ModalResult::kOk) return std::nullopt;
  return form->EditedEntry(entry);
}

TForm6::TForm6() : eye_(ui::EyePicture(ui::kFieldEyeSize)) {
  BuildWindow();
  ConnectHandlers();
}

TForm6::~TForm6() = default;

void TForm6::BuildWindow() {
  gtk_widget_set_name(window_, "Form6");
  gtk_window_set_title(gtk_window(), kProgramTitle);
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER);
  Panel1 = gtk_event_box_new();
  gtk_widget_set_size_request(Panel1, kDialogWidth, 490);
  ui::SetBackground(Panel1, ui::ColorFromRgb(kPanelColour));
  gtk_container_add(GTK_CONTAINER(window_), Panel1);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(Panel1), fixed);
  BuildHeading(fixed);
  BuildFields(fixed);
  BuildButtons(fixed);
  ui::SetTabOrder(
      fixed, {Edit_USUARIO_EDITAR, combo_EMAIL_EDITAR, BitBtn1, Edit_PASS_EDITAR,
              button_pass_editar, button_generar_pass, Edit_pregunta_EDITAR, Edit_respuesta_EDITAR,
              Memo_NOTAS_EDITAR_scroll, BT_ACTUALIZAR_DATOS, BT_CANCELAR_EDITAR});
  gtk_widget_show_all(Panel1);
  gtk_widget_grab_focus(Edit_USUARIO_EDITAR);
}

void TForm6::BuildHeading(GtkWidget* fixed) {
  Label8 = ui::NewStyledLabel("EDITAR DATOS de:", {0x000000, 20, false, false, false});
  gtk_misc_set_alignment(GTK_MISC(Label8), 0.0f, 0.5f);
  ui::PlaceLabel(fixed, Label8, 64, 8, 160, 28, ui::LabelGrowth::kRight);
  Label15 = ui::NewStyledLabel("", {kServiceColour, 19, true, false, false});
  ui::SetAccessibleName(Label15, "Servicio");
  // The service name follows the heading after a blank, also where the
  // desktop's font makes the heading wider than drawn.
  int text_width = 0;
  pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(Label8)), &text_width, nullptr);
  gtk_fixed_put(GTK_FIXED(fixed), Label15, std::max(248, 64 + text_width + kHeadingGap), 11);
}

void TForm6::BuildFields(GtkWidget* fixed) {
  Edit_USUARIO_EDITAR = ui::NewTextField("Usuario");
  Label12 = ui::PlaceLabelledField(fixed, Edit_USUARIO_EDITAR, {144, 56, 264, 25},
                                   "Usuario:", kAccountLabel);

  combo_EMAIL_EDITAR = ui::NewEmailCombo("Email");
  Label13 = ui::PlaceLabelledField(fixed, combo_EMAIL_EDITAR, {144, 88, 228, 25},
                                   "Email:", kAccountLabel);
  BitBtn1 = gtk_button_new_with_label("+");
  gtk_widget_set_tooltip_text(BitBtn1, "Editar la lista de emails");
  ui::SetAccessibleName(BitBtn1, "Opciones de emails");
  ui::PlaceAt(fixed, BitBtn1, 373, 88, 35, 30);

  // The meter goes under the password row, in the gap above the secret question.
  const PasswordRow row =
      PlacePasswordRow(*this, fixed,
                       {{144, 120, 228, 25},
                        {373, 120, 35, 28},
                        {411, 120, 35, 28},
                        {144, 152, 264, 3},
                        {412, 146, 74, 15}},
                       "Contraseña:", kAccountLabel, eye_.get(), [this] { return EntryWords(); });
  Edit_PASS_EDITAR = row.field;
  Label14 = row.label;
  button_pass_editar = row.eye;
  button_generar_pass = row.dice;
  strength_pass = row.meter;

  Edit_pregunta_EDITAR = ui::NewTextField("Pregunta Secreta");
  Label9 = ui::PlaceLabelledField(fixed, Edit_pregunta_EDITAR, {144, 176, 264, 25},
                                  "Pregunta\nSecreta:", kSecretLabel);
  Edit_respuesta_EDITAR = ui::NewTextField("Respuesta Secreta");
  Label10 = ui::PlaceLabelledField(fixed, Edit_respuesta_EDITAR, {144, 216, 264, 25},
                                   "Respuesta\nSecreta:", kSecretLabel);

  Memo_NOTAS_EDITAR_scroll = ui::NewMemo("Comentarios", &Memo_NOTAS_EDITAR);
  ui::PlaceAt(fixed, Memo_NOTAS_EDITAR_scroll, 144, 264, 264, 144);
  Label16 = ui::NewStyledLabel("Comentarios:", kAccountLabel);
  ui::PlaceFieldLabel(fixed, Label16, 144, 264, 25);
}

void TForm6::BuildButtons(GtkWidget* fixed) {
  BT_ACTUALIZAR_DATOS = NewStockButton(GTK_STOCK_OK, "Actualizar datos");
  ui::PlaceAt(fixed, BT_ACTUALIZAR_DATOS, 45, 424, 211, 45);
  gtk_widget_set_can_default(BT_ACTUALIZAR_DATOS, TRUE);
  gtk_window_set_default(gtk_window(), BT_ACTUALIZAR_DATOS);
  BT_CANCELAR_EDITAR = NewStockButton(GTK_STOCK_CANCEL, "Cancelar");
  ui::PlaceAt(fixed, BT_CANCELAR_EDITAR, 261, 424, 123, 45);
  ui::PressOnEscape(gtk_window(), BT_CANCELAR_EDITAR);
}

void TForm6::ConnectHandlers() {
  OnClicked<&TForm6::BT_ACTUALIZAR_DATOSClick>(BT_ACTUALIZAR_DATOS, this);
  OnClicked<&TForm6::BT_CANCELAR_EDITARClick>(BT_CANCELAR_EDITAR, this);
  OnClicked<&TForm6::button_pass_editarClick>(button_pass_editar, this);
  OnClicked<&TForm6::BitBtn1Click>(BitBtn1, this);
  // Closing by the frame is Cancel.
  OnDeleteEvent<&TForm6::BT_CANCELAR_EDITARClick>(window_, this);
  for (GtkWidget* field : TextFields()) {
    gpointer source =
        GTK_IS_TEXT_VIEW(field) ? gpointer(gtk_text_view_get_buffer(GTK_TEXT_VIEW(field))) : field;
    g_signal_connect(source, "changed", G_CALLBACK(MarkTouched), field);
  }
  // The strength counts the entry's own words against the password.
  ui::AlsoFollow(strength_pass, Edit_USUARIO_EDITAR);
  ui::AlsoFollow(strength_pass, ui::ComboEntry(combo_EMAIL_EDITAR));
}

void TForm6::Fill(const TData& entry, const std::vector<std::string>& emails) {
  ui::SetLabelText(Label15, entry.servicio);
  for (GtkWidget* field : {Edit_USUARIO_EDITAR, ui::ComboEntry(combo_EMAIL_EDITAR),
                           Edit_PASS_EDITAR, Edit_pregunta_EDITAR, Edit_respuesta_EDITAR}) {
    ui::ClearEntry(field);
  }
  ui::SetMemoText(Memo_NOTAS_EDITAR, "");
  SetEmailChoices(emails);
  ui::SetEntryText(Edit_USUARIO_EDITAR, entry.usuario);
  // Set as text: the entry's address need not be one of the choices.
  ui::SetEntryText(ui::ComboEntry(combo_EMAIL_EDITAR), entry.email);
  ui::SetEntryText(Edit_PASS_EDITAR, entry.password);
  ui::SetMemoText(Memo_NOTAS_EDITAR, entry.comentarios);
  ui::SetEntryText(Edit_pregunta_EDITAR, entry.pregunta);
  ui::SetEntryText(Edit_respuesta_EDITAR, entry.respuesta);
  // What Fill put in is no change of the user's.
  for (GtkWidget* field : TextFields()) g_object_set_data(G_OBJECT(field), kTouched, nullptr);
}

std::array<GtkWidget*, 6> TForm6::TextFields() const {
  return {Edit_USUARIO_EDITAR,  ui::ComboEntry(combo_EMAIL_EDITAR),
          Edit_PASS_EDITAR,     Memo_NOTAS_EDITAR,
          Edit_pregunta_EDITAR, Edit_respuesta_EDITAR};
}

std::vector<std::string> TForm6::EntryWords() const {
  return UserWords({gtk_label_get_text(GTK_LABEL(Label15)),
                    gtk_entry_get_text(GTK_ENTRY(Edit_USUARIO_EDITAR)),
                    gtk_entry_get_text(GTK_ENTRY(ui::ComboEntry(combo_EMAIL_EDITAR)))});
}

void TForm6::SetEmailChoices(const std::vector<std::string>& emails) {
  ui::SetComboChoices(combo_EMAIL_EDITAR, emails);
}

TData TForm6::EditedEntry(const TData& entry) const {
  TData edited = entry;
  edited.columna0.clear();
  const auto from_field = [](GtkWidget* field, const std::string& original) {
    return Edited(field, ui::EntryText(field), original);
  };
  edited.usuario = from_field(Edit_USUARIO_EDITAR, entry.usuario);
  edited.email = from_field(ui::ComboEntry(combo_EMAIL_EDITAR), entry.email);
  edited.password = from_field(Edit_PASS_EDITAR, entry.password);
  edited.comentarios =
      Edited(Memo_NOTAS_EDITAR, ui::MemoText(Memo_NOTAS_EDITAR), entry.comentarios);
  edited.pregunta = from_field(Edit_pregunta_EDITAR, entry.pregunta);
  edited.respuesta = from_field(Edit_respuesta_EDITAR, entry.respuesta);
  return edited;
}

void TForm6::button_pass_editarClick() {
  ui::ApplyPasswordToggle(button_pass_editar, Edit_PASS_EDITAR);
}

// The choices follow a list stored in the options dialog; the text typed in
// the field stays.
void TForm6::BitBtn1Click() {
  if (!OpenOptionsDialog(*this)) return;
  if (std::optional<std::vector<std::string>> emails = ui::LoadEmailsOrReport(gtk_window())) {
    SetEmailChoices(*emails);
  }
}

}  // namespace pivra
