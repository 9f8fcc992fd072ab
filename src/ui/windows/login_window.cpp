#include "ui/windows/login_window.h"

#include <gdk/gdkkeysyms.h>

#include <string>

#include "accounts/user_unlock.h"
#include "common/file_io.h"
#include "common/secret.h"
#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/kit/background_work.h"
#include "ui/kit/lists.h"
#include "ui/kit/pictures.h"
#include "ui/kit/widgets.h"

namespace pivra {
namespace {

constexpr std::uint32_t kPanelColour = 0xFDFAC1;
constexpr std::uint32_t kFallbackHighlight = 0x4B6983;
constexpr int kRowHeight = 50;
constexpr std::uint32_t kHintColour = 0x505050;
constexpr int kNoUsersHintWidth = 232;  // inside the 240-pixel list's frame
constexpr int kNoUsersHintMargin = 12;
constexpr const char* kNoUsersText =
    "Todavía no hay usuarios.\nPulse el icono de la persona, arriba a la derecha, para crear "
    "uno.";

// No focus rectangle and no gap between the 50-pixel rows.
constexpr const char* kUserListStyle =
    "style \"pivra-login-list\" {\n"
    "  GtkTreeView::focus-line-width = 0\n"
    "  GtkTreeView::vertical-separator = 0\n"
    "}\n"
    "widget \"*.VST_login\" style \"pivra-login-list\"\n";

// The theme's menu-highlight colour: what a hovered menu item is painted with.
GdkColor MenuHighlightColour() {
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* item = gtk_menu_item_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  g_object_ref_sink(menu);
  gtk_widget_ensure_style(item);
  GtkStyle* style = gtk_widget_get_style(item);
  GdkColor colour =
      style != nullptr ? style->bg[GTK_STATE_PRELIGHT] : ui::ColorFromRgb(kFallbackHighlight);
  gtk_widget_destroy(menu);
  g_object_unref(menu);
  return colour;
}

GtkWidget* NewLabel(const char* text, int pixels) {
  GtkWidget* label = gtk_label_new(text);
  ui::SetFontPixels(label, pixels);
  ui::SetAccessibleName(label, text);
  return label;
}

std::string UserAlreadyOpenMessage(const std::string& user) {
  return "El usuario \"" + user +
         "\" ya está abierto en otra ventana de Pivra.\n"
         "Ciérrela antes de volver a ingresar con este usuario.";
}

std::string UserLockFailedMessage(int error) {
  return "No se pudo reservar el usuario para esta ventana:\n" +
         std::string(fileio::FileError(error, "").what());
}

}  // namespace

TForm1::TForm1()
    : logo_(ui::LogoPicture()),
      new_user_picture_(ui::NewUserPicture()),
      enter_picture_(ui::EnterPicture()),
      close_picture_(ui::ClosePicture()) {
  ImageList1_login.push_back(ui::UserPicture());
  BuildWindow();
  ui::RunGuarded(gtk_window(), [this] { FormCreate(); });
}

void TForm1::BuildWindow() {
  gtk_widget_set_name(window_, "Form1");
  gtk_window_set_decorated(gtk_window(), FALSE);
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER);
  // The window's own colour shows as a 2-pixel frame around the panel.
  gtk_container_set_border_width(GTK_CONTAINER(window_), 2);
  ui::SetBackground(window_, MenuHighlightColour());

  Panel1 = gtk_event_box_new();
  gtk_widget_set_name(Panel1, "Panel1");
  gtk_widget_set_size_request(Panel1, 321, 416);
  ui::SetBackground(Panel1, ui::ColorFromRgb(kPanelColour));
  gtk_container_add(GTK_CONTAINER(window_), Panel1);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(Panel1), fixed);

  BuildHeader(fixed);
  BuildUserList();
  ui::PlaceAt(fixed, VST_login_scroll, 40, 136, 240, 144);
  BuildNoUsersHint(fixed);
  BuildPasswordRow(fixed);
  BuildButtons(fixed);
  ui::SetTabOrder(fixed, {ed_password, VST_login_scroll, button_entrar, button_cerrar});
  ConnectHandlers();
  gtk_widget_show_all(Panel1);
  // The chosen user stays marked while the password is typed.
  ui::KeepSelectionColourWhenUnfocused(VST_login);
}

void TForm1::BuildHeader(GtkWidget* fixed) {
  Image1 = gtk_image_new_from_pixbuf(logo_.get());
  ui::SetAccessibleName(Image1, "Pivra");
  ui::PlaceAt(fixed, Image1, 128, 24, 64, 64);

  SpeedButton2 = ui::MakeFlatPictureButton(gtk_button_new(), new_user_picture_.get(),
                                           "Nuevo usuario", "Crear un nuevo usuario");
  ui::PlaceAt(fixed, SpeedButton2, 264, 8, 48, 48);

  Label1 = NewLabel("BIENVENIDO a Pivra 1.3", 16);
  gtk_label_set_justify(GTK_LABEL(Label1), GTK_JUSTIFY_CENTER);
  gtk_misc_set_alignment(GTK_MISC(Label1), 0.5f, 0.5f);
  ui::PlaceLabel(fixed, Label1, 78, 104, 166, 21, ui::LabelGrowth::kBothSides);
}

void TForm1::BuildPasswordRow(GtkWidget* fixed) {
  Label2 = NewLabel("Password:", 16);
  gtk_misc_set_alignment(GTK_MISC(Label2), 0.0f, 0.5f);
  ui::PlaceLabel(fixed, Label2, 40, 304, 69, 21, ui::LabelGrowth::kRight);

  ed_password = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(ed_password), FALSE);
  gtk_entry_set_invisible_char(GTK_ENTRY(ed_password), '*');
  ui::SetFontPixels(ed_password, 16);
  ui::SetAccessibleName(ed_password, "Contraseña");
  ui::PlaceAt(fixed, ed_password, 120, 296, 160, 29);
}

void TForm1::BuildButtons(GtkWidget* fixed) {
  button_entrar = ui::NewPictureButton("INGRESAR", enter_picture_.get());
  ui::SetAccessibleName(button_entrar, "INGRESAR");
  ui::PlaceAt(fixed, button_entrar, 160, 360, 120, 36);

  button_cerrar = ui::NewPictureButton("CERRAR", close_picture_.get());
  ui::SetAccessibleName(button_cerrar, "CERRAR");
  ui::PlaceAt(fixed, button_cerrar, 40, 360, 112, 36);
  ui::PressOnEscape(gtk_window(), button_cerrar);
}

void TForm1::ConnectHandlers() {
  OnClicked<&TForm1::button_entrarClick>(button_entrar, this);
  OnClicked<&TForm1::button_cerrarClick>(button_cerrar, this);
  OnClicked<&TForm1::SpeedButton2Click>(SpeedButton2, this);
  OnKeyPress<&TForm1::ed_passwordKeyPress>(ed_password, this);
  OnButtonPress<&TForm1::VST_loginButtonPress>(VST_login, this);
  OnDeleteEvent<&TForm1::Close>(window_, this);
}

void TForm1::BuildUserList() {
  static const bool style_parsed = (gtk_rc_parse_string(kUserListStyle), true);
  (void)style_parsed;

  ui::ListDesign design;
  design.widget_name = "VST_login";
  design.accessible_name = "Usuarios";
  design.font_pixels = 17;
  design.row_height = kRowHeight;
  design.ellipsize = true;
  const ui::SingleColumnList list = ui::NewSingleColumnList(
      design, [this](std::size_t index) { return VST_loginGetText(index); },
      [this](std::size_t index) { return VST_loginGetImageIndex(index); });
  VST_login = list.view;
  VST_login_scroll = list.scroll;
  store_ = list.store;
}

// Inside the empty list's frame, where it hides nothing; a window of its own
// keeps it above the list's.
void TForm1::BuildNoUsersHint(GtkWidget* fixed) {
  no_users_label = gtk_label_new(kNoUsersText);
  gtk_label_set_line_wrap(GTK_LABEL(no_users_label), TRUE);
  gtk_label_set_justify(GTK_LABEL(no_users_label), GTK_JUSTIFY_CENTER);
  // As wide as the room its box leaves it: GTK centres the lines of a
  // wrapped label only then.
  gtk_widget_set_size_request(no_users_label, kNoUsersHintWidth - 2 * kNoUsersHintMargin, -1);
  ui::SetFontPixels(no_users_label, 14);
  ui::SetForeground(no_users_label, ui::ColorFromRgb(kHintColour));
  ui::SetAccessibleName(no_users_label, kNoUsersText);
  no_users_hint = gtk_event_box_new();
  gtk_widget_set_name(no_users_hint, "no_users_hint");
  gtk_widget_ensure_style(VST_login);
  ui::SetBackground(no_users_hint, gtk_widget_get_style(VST_login)->base[GTK_STATE_NORMAL]);
  gtk_container_set_border_width(GTK_CONTAINER(no_users_hint), kNoUsersHintMargin);
  gtk_container_add(GTK_CONTAINER(no_users_hint), no_users_label);
  gtk_widget_show(no_users_label);
  gtk_widget_set_no_show_all(no_users_hint, TRUE);
  ui::PlaceAt(fixed, no_users_hint, 44, 150, kNoUsersHintWidth, 116);
}

// A folder name need not be UTF-8: the list shows it readable, the bytes
// stay as they are for the paths.
std::string_view TForm1::VST_loginGetText(std::size_t index) const {
  return index < rows_.size() ? std::string_view(rows_[index].name) : std::string_view();
}

GdkPixbuf* TForm1::VST_loginGetImageIndex(std::size_t index) const {
  if (index >= rows_.size()) return nullptr;
  const auto picture = static_cast<std::size_t>(rows_[index].image_index);
  return picture < ImageList1_login.size() ? ImageList1_login[picture].get() : nullptr;
}

void TForm1::FormCreate() {
  SetProcessDateFormat();
  const Paths& paths = AppPaths();
  if (!paths.exe_folder().empty() && fileio::IsDirectory(paths.config_folder())) {
    LoadUserList();
  } else {
    ui::ShowMessage(gtk_window(), "Software dañado, descarguesé una nueva copia.");
    ui::TerminateApplication();
  }
  SelectFirstRow();
  gtk_widget_grab_focus(ed_password);
}

void TForm1::LoadUserList() {
  UserScan scan = ScanUsers(AppPaths());
  gtk_list_store_clear(store_);
  rows_ = std::move(scan.rows);
  ui::SetListRows(store_, rows_.size());
  gtk_window_set_title(gtk_window(), std::to_string(scan.count).c_str());
  gtk_widget_set_visible(no_users_hint, rows_.empty() ? TRUE : FALSE);
  atk_object_set_description(gtk_widget_get_accessible(VST_login),
                             rows_.empty() ? kNoUsersText : "");
}

void TForm1::SelectFirstRow() {
  if (rows_.empty()) return;
  GtkTreePath* first = gtk_tree_path_new_first();
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(VST_login), first, nullptr, FALSE);
  gtk_tree_path_free(first);
}

void TForm1::Show() {
  gtk_widget_show(window_);
}

void TForm1::Close() {
  Hide();
  ui::TerminateApplication();
}

std::optional<TLogin> TForm1::GetSelectedUser() {
  const std::optional<std::size_t> row = ui::SelectedListRow(VST_login);
  if (row && *row < rows_.size()) return rows_[*row];
  ui::ShowInformation(gtk_window(),
                      "Porfavor seleccione un usuario...\rPuede crear un nuevo usuario en el "
                      "botón de arriba.");
  ui::ClearEntry(ed_password);
  return std::nullopt;
}

void TForm1::CheckLogin() {
  const std::optional<TLogin> user = GetSelectedUser();
  if (!user) return;
  Secret typed(gtk_entry_get_text(GTK_ENTRY(ed_password)));
  // A folder that cannot be written (a read-only medium) opens read-only:
  // nothing will be written, so the user's lock, which such a medium cannot
  // hold, is not needed.
  const bool read_only = !fileio::FolderWritable(AppPaths().user_folder(user->name));
  // One window per user: a second one would store its list over the first's.
  // Taken before data.ini is read, so that no upgrade by another program can
  // change the user's form between the check and the load.
  LockAttempt attempt = TakeUserLock(AppPaths(), user->name);
  if (attempt.outcome == LockAttempt::Outcome::kBusy) {
    ui::ShowMessage(gtk_window(), UserAlreadyOpenMessage(user->name));
    return;
  }
  if (attempt.outcome == LockAttempt::Outcome::kFailed && !read_only) {
    ui::ShowError(gtk_window(), UserLockFailedMessage(attempt.error));
    return;
  }
  // For a user in the modern form this is the one key derivation of the
  // login: the store gets the key, and the password is not kept.
  std::optional<Credentials> credentials;
  try {
    // A modern user's check takes about a second: the window stays drawn.
    const ui::WorkEnd end = ui::RunInBackground(
        window_, [&] { credentials = UnlockUser(AppPaths(), user->name, typed.view()); });
    if (end == ui::WorkEnd::kWindowClosed) {
      credentials.reset();  // its key is wiped as it goes
      Close();
      return;
    }
  } catch (const fileio::FileError& error) {
    ui::ShowError(gtk_window(), error.what());
    return;
  } catch (const KeyDerivationError& error) {
    ui::ShowError(gtk_window(), error.what());
    return;
  }
  if (!credentials) {
    ui::ShowMessage(gtk_window(), "la clave NO es correcta");
    // The text stays, selected: typing the password again replaces it.
    gtk_widget_grab_focus(ed_password);
    gtk_editable_select_region(GTK_EDITABLE(ed_password), 0, -1);
    return;
  }
  // The password (or a modern user's key) moves into the store: from here on
  // it lives there alone.
  VaultStore store(AppPaths(), user->name, std::move(*credentials));
  if (read_only) store.MakeReadOnly();
  typed.clear();
  // This window stays hidden from now on: its field need not hold the
  // password any longer (GTK wipes the text's memory).
  ui::ClearEntry(ed_password);
  if (reports_.logged_in) reports_.logged_in(std::move(store), std::move(attempt.lock));
}

void TForm1::SpeedButton2Click() {
  Hide();
  if (reports_.new_user_wanted) reports_.new_user_wanted();
}

bool TForm1::ed_passwordKeyPress(const GdkEventKey& key) {
  if (key.keyval != GDK_KEY_Return && key.keyval != GDK_KEY_KP_Enter &&
      key.keyval != GDK_KEY_ISO_Enter) {
    return false;
  }
  button_entrarClick();
  return true;
}

bool TForm1::VST_loginButtonPress(const GdkEventButton& button) {
  if (button.button != 3 || button.type != GDK_BUTTON_PRESS) return false;
  ui::SelectRowUnderPointer(VST_login, button);
  return true;
}

}  // namespace pivra
