/*
 * Runs the add-entry dialog. OpenAddEntryDialog loads the e-mail list, makes a TForm5 owned by the
 * main window, prepares it and shows it modally, then takes the entry and empties the secret
 * fields. The constructor lays every control out on a GtkFixed at set coordinates, connects the
 * handlers, then runs FormCreate. The service list is filled from WebServices() the first time the
 * window shows; its rows hold only catalogue positions, and the static getters turn these into
 * texts and icons. Agregar checks the fields, stores a TData in added_ and closes with kOk;
 * TakeAddedEntry hands that entry out once.
 */
#include "ui/dialogs/add_entry_dialog.h"

#include <cstdint>
#include <memory>

#include "passwords/password_strength.h"
#include "ui/app/app_state.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/password_generator_dialog.h"
#include "ui/dialogs/password_row.h"
#include "ui/kit/email_file_ui.h"
#include "ui/kit/lists.h"
#include "ui/kit/pictures.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/kit/service_icons.h"
#include "ui/kit/widgets.h"
#include "vault/web_services.h"

namespace pivra {
namespace {

constexpr std::uint32_t kPanelColour = 0xFFF8C6;
constexpr ui::LabelStyle kTitleLabel{0x1E8C2E, 15, true, true, true};
constexpr ui::LabelStyle kRequiredLabel{0x1F5FBF, 15, true, true, false};
constexpr ui::LabelStyle kFieldLabel{0x1F5FBF, 13, true, true, false};
constexpr ui::LabelStyle kSecretLabel{0xE07010, 13, true, true, false};
constexpr int kServiceRowHeight = 30;
// Wider than the design's 638 pixels by a column on the right, for the dice
// beside the eye and the strength word: no designed control moves.
constexpr int kDialogWidth = 700;

// No focus rectangle and no gap between the 30-pixel rows.
constexpr const char* kServiceListStyle =
    "style \"pivra-service-list\" {\n"
    "  GtkTreeView::focus-line-width = 0\n"
    "  GtkTreeView::vertical-separator = 0\n"
    "}\n"
    "widget \"*.VST_web\" style \"pivra-service-list\"\n";

// Shown when the password is empty, or when both the user and the e-mail are empty.
constexpr const char* kRequiredMessage =
    "Importante llenar los datos con (*)\rLos comentarios y preguntas secretas son opcionales.";

// While the list is disabled its selected row takes the theme's insensitive
// text colour, as the other rows do: GTK draws a selected row's text in the
// selection colour (white in many themes) even on the light insensitive
// background, where it cannot be read.
void DrawSelectionAsInsensitive(GtkWidget* list, bool insensitive) {
  // Ensuring the style first makes style->text hold the theme's colours even before the list has
  // been shown. Passing nullptr drops the override again when the list is enabled.
  gtk_widget_ensure_style(list);
  const GdkColor grey = gtk_widget_get_style(list)->text[GTK_STATE_INSENSITIVE];
  for (GtkStateType state : {GTK_STATE_SELECTED, GTK_STATE_ACTIVE}) {
    gtk_widget_modify_text(list, state, insensitive ? &grey : nullptr);
  }
}

}  // namespace

std::optional<TData> OpenAddEntryDialog(TForm& owner, const std::string& user) {
  // When the e-mail list cannot be loaded, no dialog is made and nothing is added.
  std::optional<std::vector<std::string>> emails = ui::LoadEmailsOrReport(owner.gtk_window());
  if (!emails) return std::nullopt;
  // The previous dialog of this owner goes now; this one stays until the next.
  TForm5* form = &owner.Adopt(std::make_unique<TForm5>());
  form->PrepareForOpening(*emails);
  SetPasswordGeneratorUser(form->button_generar_pass, user);
  form->ShowModal(owner);
  // Read after ShowModal returns: empty unless Agregar succeeded.
  std::optional<TData> added = form->TakeAddedEntry();
  // The closed dialog keeps no password or secret answer while it waits.
  ui::ClearEntry(form->Edit_pass);
  ui::ClearEntry(form->Edit_respuesta);
  return added;
}

// The pictures exist before BuildWindow, because the eye button and Cancelar use them.
TForm5::TForm5() : eye_(ui::EyePicture(ui::kFieldEyeSize)), cross_(ui::ClosePicture()) {
  BuildWindow();
  ConnectHandlers();
  ui::RunGuarded(gtk_window(), [this] { FormCreate(); });
}

TForm5::~TForm5() {}

void TForm5::BuildWindow() {
  gtk_widget_set_name(window_, "Form5");
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER);
  Panel1 = gtk_event_box_new();
  gtk_widget_set_size_request(Panel1, kDialogWidth, 490);
  ui::SetBackground(Panel1, ui::ColorFromRgb(kPanelColour));
  gtk_container_add(GTK_CONTAINER(window_), Panel1);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(Panel1), fixed);
  BuildServiceList(fixed);
  BuildAccountFields(fixed);
  BuildOptionalFields(fixed);
  BuildButtons(fixed);
  // The order runs down the list column, then through the right-hand fields, and ends with the two
  // buttons. The list takes part through its scrolled frame.
  ui::SetTabOrder(
      fixed, {VST_web_scroll, Check_otra_web, Edit_usuario, combo_email, BitBtn1, Edit_pass,
              button_pass_add, button_generar_pass, Edit_sitioweb, Edit_pregunta, Edit_respuesta,
              Memo_notas_scroll, BT_AGREGAR_NUEVO_ITEM, BT_CANCELAR_NUEVO_ITEM});
  // show_all makes every child visible, so the site label and field are hidden right after it;
  // they show again only while Otra Web is checked.
  gtk_widget_show_all(Panel1);
  gtk_widget_hide(Label7);
  gtk_widget_hide(Edit_sitioweb);
  gtk_widget_grab_focus(VST_web);
}

void TForm5::BuildServiceList(GtkWidget* fixed) {
  // The static initialiser parses the rc style once per process, however many dialogs are made.
  // The style matches the list by the widget name VST_web given in the design below.
  static const bool style_parsed = (gtk_rc_parse_string(kServiceListStyle), true);
  (void)style_parsed;

  Label16 = ui::NewStyledLabel("Seleccione un Servicio Web:", kTitleLabel);
  gtk_misc_set_alignment(GTK_MISC(Label16), 0.0f, 0.5f);
  ui::PlaceLabel(fixed, Label16, 24, 8, 209, 22, ui::LabelGrowth::kRight);

  ui::ListDesign design;
  design.widget_name = "VST_web";
  design.accessible_name = "Servicios Web";
  design.row_height = kServiceRowHeight;
  // The picture column is 8 pixels wider than the icon, which leaves room around it.
  design.picture_width = ui::kServiceIconSize + 8;
  // The store holds only positions; each row's text and icon come from the two static getters,
  // looked up by that position.
  const ui::SingleColumnList list = ui::NewSingleColumnList(
      design, [](std::size_t index) { return VST_webGetText(index); },
      [](std::size_t index) { return VST_webGetImageIndex(index); });
  VST_web = list.view;
  VST_web_scroll = list.scroll;
  services_ = list.store;
  ui::PlaceAt(fixed, VST_web_scroll, 24, 40, 225, 376);

  Check_otra_web = gtk_check_button_new_with_label("Otra Web...");
  GtkWidget* check_label = gtk_bin_get_child(GTK_BIN(Check_otra_web));
  // Only the style is set in this description, so the check's label keeps its family and size and
  // just turns italic.
  PangoFontDescription* italic = pango_font_description_new();
  pango_font_description_set_style(italic, PANGO_STYLE_ITALIC);
  gtk_widget_modify_font(check_label, italic);
  pango_font_description_free(italic);
  ui::SetAccessibleName(Check_otra_web, "Otra Web...");
  ui::PlaceAt(fixed, Check_otra_web, 24, 424, 134, 22);
}

void TForm5::BuildAccountFields(GtkWidget* fixed) {
  Label12 = ui::NewStyledLabel("Importante llenar (*)", kRequiredLabel);
  gtk_misc_set_alignment(GTK_MISC(Label12), 1.0f, 0.5f);
  ui::PlaceLabel(fixed, Label12, 464, 8, 162, 22, ui::LabelGrowth::kLeft);

  Edit_usuario = ui::NewTextField("Usuario");
  Label11 =
      ui::PlaceLabelledField(fixed, Edit_usuario, {378, 40, 240, 28}, "Usuario (*) :", kFieldLabel);

  combo_email = ui::NewEmailCombo("Email");
  Label2 =
      ui::PlaceLabelledField(fixed, combo_email, {378, 72, 213, 30}, "Email (*) :", kFieldLabel);
  // At x 592 the button sits just right of the 213-pixel combo, which ends at 591.
  BitBtn1 = gtk_button_new_with_label("+");
  gtk_widget_set_tooltip_text(BitBtn1, "Editar la lista de emails");
  ui::SetAccessibleName(BitBtn1, "Opciones de emails");
  ui::PlaceAt(fixed, BitBtn1, 592, 72, 26, 26);

  // The bar fills the gap between the password row and the site field.
  const PasswordRow row = PlacePasswordRow(*this, fixed,
                                           {{378, 104, 213, 28},
                                            {592, 104, 27, 26},
                                            {623, 104, 27, 26},
                                            {378, 132, 241, 3},
                                            {624, 126, 72, 15}},
                                           "Contraseña (*) :", kFieldLabel, eye_.get(),
                                           [this] { return EntryWords(); });
  // EntryWords is handed to the row so that the meter can weigh the password against this entry's
  // own words.
  Edit_pass = row.field;
  Label3 = row.label;
  button_pass_add = row.eye;
  button_generar_pass = row.dice;
  strength_pass = row.meter;

  // Hidden until Otra Web is checked; it sits just below the 3-pixel strength bar that ends at y
  // 135.
  Edit_sitioweb = ui::NewTextField("Sitio Web");
  Label7 =
      ui::PlaceLabelledField(fixed, Edit_sitioweb, {378, 136, 240, 28}, "Sitio Web:", kFieldLabel);
}

void TForm5::BuildOptionalFields(GtkWidget* fixed) {
  Edit_pregunta = ui::NewTextField("Pregunta Secreta");
  Label9 = ui::PlaceLabelledField(fixed, Edit_pregunta, {378, 192, 240, 28},
                                  "Pregunta\nSecreta:", kSecretLabel);
  Edit_respuesta = ui::NewTextField("Respuesta Secreta");
  Label10 = ui::PlaceLabelledField(fixed, Edit_respuesta, {378, 232, 240, 28},
                                   "Respuesta\nSecreta:", kSecretLabel);

  Memo_notas_scroll = ui::NewMemo("Comentarios", &Memo_notas);
  ui::PlaceAt(fixed, Memo_notas_scroll, 378, 280, 240, 136);
  Label8 = ui::NewStyledLabel("Comentarios:", kFieldLabel);
  // The memo's label is placed as if the field were 28 pixels tall, so it lines up with the memo's
  // first line instead of its middle.
  ui::PlaceFieldLabel(fixed, Label8, 378, 280, 28);
}

void TForm5::BuildButtons(GtkWidget* fixed) {
  BT_AGREGAR_NUEVO_ITEM = gtk_button_new_from_stock(GTK_STOCK_OK);
  ui::SetAccessibleName(BT_AGREGAR_NUEVO_ITEM, "Agregar");
  ui::PlaceAt(fixed, BT_AGREGAR_NUEVO_ITEM, 328, 432, 178, 40);
  gtk_widget_set_can_default(BT_AGREGAR_NUEVO_ITEM, TRUE);
  // As the window default, Agregar is pressed by Enter in any field built to activate the default.
  gtk_window_set_default(gtk_window(), BT_AGREGAR_NUEVO_ITEM);
  BT_CANCELAR_NUEVO_ITEM = ui::NewPictureButton("Cancelar", cross_.get());
  ui::SetAccessibleName(BT_CANCELAR_NUEVO_ITEM, "Cancelar");
  ui::PlaceAt(fixed, BT_CANCELAR_NUEVO_ITEM, 512, 432, 106, 40);
}

void TForm5::ConnectHandlers() {
  OnClicked<&TForm5::BT_AGREGAR_NUEVO_ITEMClick>(BT_AGREGAR_NUEVO_ITEM, this);
  OnClicked<&TForm5::BT_CANCELAR_NUEVO_ITEMClick>(BT_CANCELAR_NUEVO_ITEM, this);
  OnClicked<&TForm5::Check_otra_webChange>(Check_otra_web, this);
  OnClicked<&TForm5::button_pass_addClick>(button_pass_add, this);
  OnClicked<&TForm5::BitBtn1Click>(BitBtn1, this);
  OnButtonPress<&TForm5::VST_webMouseDown>(VST_web, this);
  // The strength counts the entry's own words against the password.
  for (gpointer source :
       {static_cast<gpointer>(Edit_usuario), static_cast<gpointer>(ui::ComboEntry(combo_email)),
        static_cast<gpointer>(Edit_sitioweb),
        static_cast<gpointer>(gtk_tree_view_get_selection(GTK_TREE_VIEW(VST_web)))}) {
    // The meter is recomputed when the user, the e-mail, the site or the list selection changes,
    // because EntryWords reads each of them.
    ui::AlsoFollow(strength_pass, source);
  }
  // Closing by the frame adds nothing, like Cancelar.
  OnDeleteEvent<&TForm5::BT_CANCELAR_NUEVO_ITEMClick>(window_, this);
  // The dialog becomes active when it shows; the service list fills then.
  OnSignal<&TForm5::FormActivate>(window_, "show", this);
}

void TForm5::FormCreate() {
  service_list_filled_ = false;
}

void TForm5::FormActivate() {
  // The show signal can come again; the flag keeps the rows and their selection from being
  // rebuilt.
  if (service_list_filled_) return;
  gtk_list_store_clear(services_);
  for (const TWebService& service : WebServices()) {
    // Each row stores the service's own position, the same value that the getters and
    // SelectedService use as an index.
    ui::AppendListRow(services_, static_cast<std::size_t>(service.position));
  }
  service_list_filled_ = true;
}

void TForm5::PrepareForOpening(const std::vector<std::string>& emails) {
  gtk_window_set_title(gtk_window(), "AGREGAR NUEVO ITEM...");
  EmptyFields();
  gtk_widget_hide(Label7);
  gtk_widget_hide(Edit_sitioweb);
  SetEmailChoices(emails);
}

void TForm5::EmptyFields() {
  for (GtkWidget* field : {Edit_usuario, ui::ComboEntry(combo_email), Edit_pass, Edit_sitioweb,
                           Edit_pregunta, Edit_respuesta}) {
    ui::ClearEntry(field);
  }
  ui::SetMemoText(Memo_notas, "");
}

std::vector<std::string> TForm5::EntryWords() const {
  // These views point into the entries' own texts and are used at once by UserWords, before those
  // texts can change.
  std::vector<std::string_view> fields = {
      gtk_entry_get_text(GTK_ENTRY(Edit_usuario)),
      gtk_entry_get_text(GTK_ENTRY(ui::ComboEntry(combo_email)))};
  std::string service;
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Check_otra_web))) {
    // With Otra Web checked the typed site counts; otherwise the name of the selected service
    // does; with neither, an empty string is added.
    service = ui::EntryText(Edit_sitioweb);
  } else if (const std::optional<int> position = SelectedService()) {
    service = WebServices()[static_cast<std::size_t>(*position)].name;
  }
  fields.push_back(service);
  return UserWords(fields);
}

void TForm5::SetEmailChoices(const std::vector<std::string>& emails) {
  ui::SetComboChoices(combo_email, emails);
}

std::optional<TData> TForm5::TakeAddedEntry() {
  // Moving out of an optional leaves it engaged, so the reset is what makes a second call return
  // nothing.
  std::optional<TData> added = std::move(added_);
  added_.reset();
  return added;
}

std::optional<int> TForm5::SelectedService() const {
  const std::optional<std::size_t> position = ui::SelectedListRow(VST_web);
  // A row past the end of the catalogue counts as no selection.
  if (!position || *position >= WebServices().size()) return std::nullopt;
  return static_cast<int>(*position);
}

void TForm5::BT_AGREGAR_NUEVO_ITEMClick() {
  TData entry;
  entry.usuario = ui::EntryText(Edit_usuario);
  entry.email = ui::EntryText(ui::ComboEntry(combo_email));
  entry.password = ui::EntryText(Edit_pass);
  // Example: user empty, e-mail "a@b" and password "x" passes; user "ana" with an empty password
  // shows the message.
  if (entry.password.empty() || (entry.usuario.empty() && entry.email.empty())) {
    ui::ShowMessage(gtk_window(), kRequiredMessage);
    return;
  }
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Check_otra_web))) {
    entry.servicio = ui::EntryText(Edit_sitioweb);
    if (entry.servicio.empty()) {
      ui::ShowMessage(gtk_window(), "Tienes que escribir un Sitio Web");
      return;
    }
    // A typed site takes the kOtherWebIcon marker; a catalogue service takes its position, the
    // index its list icon uses.
    entry.imagen = kOtherWebIcon;
  } else {
    const std::optional<int> position = SelectedService();
    if (!position) {
      ui::ShowInformation(gtk_window(), "Porfavor seleccione un Servicio Web...");
      return;
    }
    entry.servicio = WebServices()[static_cast<std::size_t>(*position)].name;
    entry.imagen = *position;
  }
  entry.creado = TodayDateText();
  entry.comentarios = ui::MemoText(Memo_notas);
  entry.pregunta = ui::EntryText(Edit_pregunta);
  entry.respuesta = ui::EntryText(Edit_respuesta);
  // Stored before CloseModal so that TakeAddedEntry finds it once ShowModal returns.
  added_ = std::move(entry);
  CloseModal(ModalResult::kOk);
}

void TForm5::BT_CANCELAR_NUEVO_ITEMClick() {
  // Also handles closing by the frame, so added_ stays empty in both cases.
  CloseModal(ModalResult::kCancel);
}

void TForm5::Check_otra_webChange() {
  const bool other_web = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Check_otra_web));
  // The list keeps its selection while disabled; the site keeps its text while hidden.
  gtk_widget_set_sensitive(VST_web, other_web ? FALSE : TRUE);
  DrawSelectionAsInsensitive(VST_web, other_web);
  gtk_widget_set_visible(Label7, other_web ? TRUE : FALSE);
  gtk_widget_set_visible(Edit_sitioweb, other_web ? TRUE : FALSE);
}

void TForm5::button_pass_addClick() {
  ui::ApplyPasswordToggle(button_pass_add, Edit_pass);
}

// The choices follow a list stored in the options dialog; the text typed in
// the field stays.
void TForm5::BitBtn1Click() {
  // Nothing changes when the options dialog reports false. A failed reload keeps the old choices,
  // and the typed text stays in either case.
  if (!OpenOptionsDialog(*this)) return;
  if (std::optional<std::vector<std::string>> emails = ui::LoadEmailsOrReport(gtk_window())) {
    SetEmailChoices(*emails);
  }
}

bool TForm5::VST_webMouseDown(const GdkEventButton& button) {
  // A right click selects the row under it, as a left click does.
  if (button.button != 3 || button.type != GDK_BUTTON_PRESS) return false;
  ui::SelectRowUnderPointer(VST_web, button);
  // TRUE stops the right press from going any further.
  return true;
}

std::string_view TForm5::VST_webGetText(std::size_t position) {
  // A position outside the catalogue gives an empty text here and a null icon below, instead of
  // reading past the end of the catalogue.
  return position < WebServices().size() ? WebServices()[position].name : std::string_view();
}

GdkPixbuf* TForm5::VST_webGetImageIndex(std::size_t position) {
  return position < WebServices().size() ? ui::ServiceIcon(static_cast<int>(position)) : nullptr;
}

}  // namespace pivra
