/*
 * Builds and runs the login window: an undecorated, fixed-size window whose panel holds a logo, a
 * new-user button, a user list, a masked password field and enter and close buttons, all placed by
 * pixel on a GtkFixed. FormCreate fills the list from the users found on disk, selects the first
 * one and focuses the password field. The list model stores one integer per row, an index into
 * rows_, and the cell data functions turn it into a name and picture through RowAt. CheckLogin
 * takes the selected user through the password check and the per-user lock before handing over to
 * the main window.
 */
#include "ui/login_window.h"

#include <gdk/gdkkeysyms.h>

#include <string>

#include "accounts/verifier.h"
#include "common/file_io.h"
#include "common/secret.h"
#include "ui/app_state.h"
#include "ui/application.h"
#include "ui/login_handover.h"
#include "ui/new_user_window.h"
#include "ui/pictures.h"
#include "ui/widgets.h"

namespace pivra {
namespace {

// The panel fill, the colour used when the theme gives no menu style, and the height of every user
// row.
constexpr std::uint32_t kPanelColour = 0xFDFAC1;
constexpr std::uint32_t kFallbackHighlight = 0x4B6983;
constexpr int kRowHeight = 50;

// No focus rectangle and no gap between the 50-pixel rows.
constexpr const char* kUserListStyle =
    "style \"pivra-login-list\" {\n"
    "  GtkTreeView::focus-line-width = 0\n"
    "  GtkTreeView::vertical-separator = 0\n"
    "}\n"
    "widget \"*.VST_login\" style \"pivra-login-list\"\n";

// The theme's menu-highlight colour: what a hovered menu item is painted with.
GdkColor MenuHighlightColour() {
  // A menu and item are built only so the theme's style can be read. ref_sink takes ownership of
  // the floating menu, so it can be destroyed and then released here.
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

// Labels on this window keep the theme font at a pixel height, and are named for screen readers by
// their own text.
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

// error goes to FileError with an empty path, and only its message text is used.
std::string UserLockFailedMessage(int error) {
  return "No se pudo reservar el usuario para esta ventana:\n" +
         std::string(fileio::FileError(error, "").what());
}

}  // namespace

// The pictures are loaded in the initializer list because BuildWindow's header and buttons use
// them. FormCreate runs after the window is built, through RunGuarded.
TForm1::TForm1()
    : logo_(ui::LogoPicture()),
      new_user_picture_(ui::NewUserPicture()),
      enter_picture_(ui::EnterPicture()),
      close_picture_(ui::ClosePicture()) {
  // Index 0 is the only picture; a row whose image_index falls outside the list draws none.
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
  // With the 2-pixel border, the window becomes 325 by 420 pixels.
  gtk_widget_set_size_request(Panel1, 321, 416);
  ui::SetBackground(Panel1, ui::ColorFromRgb(kPanelColour));
  gtk_container_add(GTK_CONTAINER(window_), Panel1);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(Panel1), fixed);

  BuildHeader(fixed);
  // Must run before the PlaceAt below, since it creates VST_login_scroll.
  BuildUserList();
  ui::PlaceAt(fixed, VST_login_scroll, 40, 136, 240, 144);
  BuildPasswordRow(fixed);
  BuildButtons(fixed);
  // The password field comes first, matching the focus FormCreate gives it.
  ui::SetTabOrder(fixed, {ed_password, VST_login_scroll, button_entrar, button_cerrar});
  // Handlers are connected only after every widget they name exists.
  ConnectHandlers();
  // Only the panel is shown here; the window itself appears through Show.
  gtk_widget_show_all(Panel1);
  // The chosen user stays marked while the password is typed.
  ui::KeepSelectionColourWhenUnfocused(VST_login);
}

void TForm1::BuildHeader(GtkWidget* fixed) {
  Image1 = gtk_image_new_from_pixbuf(logo_.get());
  ui::SetAccessibleName(Image1, "Pivra");
  ui::PlaceAt(fixed, Image1, 128, 24, 64, 64);

  // Flat, picture-only and never focused, in the top right corner; a click runs SpeedButton2Click.
  SpeedButton2 = ui::MakeFlatPictureButton(gtk_button_new(), new_user_picture_.get(),
                                           "Nuevo usuario", "Crear un nuevo usuario");
  ui::PlaceAt(fixed, SpeedButton2, 264, 8, 48, 48);

  Label1 = NewLabel("BIENVENIDO a Pivra 1.3", 16);
  gtk_label_set_justify(GTK_LABEL(Label1), GTK_JUSTIFY_CENTER);
  gtk_misc_set_alignment(GTK_MISC(Label1), 0.5f, 0.5f);
  // kBothSides keeps the title centred when the desktop's font makes it wider than 166 pixels.
  ui::PlaceLabel(fixed, Label1, 78, 104, 166, 21, ui::LabelGrowth::kBothSides);
}

void TForm1::BuildPasswordRow(GtkWidget* fixed) {
  Label2 = NewLabel("Password:", 16);
  gtk_misc_set_alignment(GTK_MISC(Label2), 0.0f, 0.5f);
  // Left-aligned, so any extra width goes to the right, toward the field at x 120.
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
  // Escape anywhere in the window clicks CERRAR, which runs button_cerrarClick.
  ui::PressOnEscape(gtk_window(), button_cerrar);
}

void TForm1::ConnectHandlers() {
  OnClicked<&TForm1::button_entrarClick>(button_entrar, this);
  OnClicked<&TForm1::button_cerrarClick>(button_cerrar, this);
  OnClicked<&TForm1::SpeedButton2Click>(SpeedButton2, this);
  OnKeyPress<&TForm1::ed_passwordKeyPress>(ed_password, this);
  OnButtonPress<&TForm1::VST_loginButtonPress>(VST_login, this);
  // Closing from the desktop runs Close, which hides the window and ends the application.
  OnDeleteEvent<&TForm1::Close>(window_, this);
}

void TForm1::BuildUserList() {
  // The static initializer parses the rc text once per process, even if more than one login window
  // is built. The style applies through the widget name set below.
  static const bool style_parsed = (gtk_rc_parse_string(kUserListStyle), true);
  (void)style_parsed;

  // The model holds one int per row, the row's index into rows_, never the user data itself.
  store_ = gtk_list_store_new(1, G_TYPE_INT);
  VST_login = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store_));
  g_object_unref(store_);  // the view holds it now
  gtk_widget_set_name(VST_login, "VST_login");
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(VST_login), FALSE);
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(VST_login), FALSE);
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(VST_login)),
                              GTK_SELECTION_SINGLE);
  ui::SetFontPixels(VST_login, 17);
  ui::SetAccessibleName(VST_login, "Usuarios");

  GtkTreeViewColumn* column = gtk_tree_view_column_new();
  // One column that fills the list; a long name is cut with an ellipsis.
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  // A fixed width of 1 with expand makes the column take the view's width instead of its longest
  // name, so the ellipsis can cut long names.
  gtk_tree_view_column_set_fixed_width(column, 1);
  gtk_tree_view_column_set_expand(column, TRUE);
  GtkCellRenderer* picture = gtk_cell_renderer_pixbuf_new();
  // Both renderers share the fixed 50-pixel height; with the zero separator, each row is exactly
  // kRowHeight tall.
  gtk_cell_renderer_set_fixed_size(picture, -1, kRowHeight);
  gtk_tree_view_column_pack_start(column, picture, FALSE);
  // The data functions receive this form as user data, so the form must outlive the view.
  gtk_tree_view_column_set_cell_data_func(column, picture, &TForm1::VST_loginGetImageIndex, this,
                                          nullptr);
  GtkCellRenderer* name = gtk_cell_renderer_text_new();
  gtk_cell_renderer_set_fixed_size(name, -1, kRowHeight);
  g_object_set(name, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  gtk_tree_view_column_pack_start(column, name, TRUE);
  gtk_tree_view_column_set_cell_data_func(column, name, &TForm1::VST_loginGetText, this, nullptr);
  gtk_tree_view_append_column(GTK_TREE_VIEW(VST_login), column);

  VST_login_scroll = ui::NewScrolledFrame(VST_login);
}

// Returns null when the stored index is negative or past rows_; the pointer stays valid only until
// rows_ is replaced.
const TLogin* TForm1::RowAt(GtkTreeModel* model, GtkTreeIter* iter) const noexcept {
  gint index = -1;
  gtk_tree_model_get(model, iter, 0, &index, -1);
  if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return nullptr;
  return &rows_[static_cast<std::size_t>(index)];
}

void TForm1::VST_loginGetText(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                              GtkTreeIter* iter, gpointer self) noexcept {
  const TLogin* row = static_cast<TForm1*>(self)->RowAt(model, iter);
  if (row == nullptr) {
    // A row with no matching user shows empty text.
    g_object_set(cell, "text", "", nullptr);
    return;
  }
  // A folder name need not be UTF-8; show it readable, keep the bytes for paths.
  ui::SetCellText(cell, row->name);
}

void TForm1::VST_loginGetImageIndex(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                                    GtkTreeIter* iter, gpointer self) noexcept {
  auto* form = static_cast<TForm1*>(self);
  const TLogin* row = form->RowAt(model, iter);
  GdkPixbuf* picture = nullptr;
  if (row != nullptr && row->image_index >= 0 &&
      static_cast<std::size_t>(row->image_index) < form->ImageList1_login.size()) {
    picture = form->ImageList1_login[static_cast<std::size_t>(row->image_index)].get();
  }
  // A null pixbuf clears the cell, so a row never keeps another row's picture.
  g_object_set(cell, "pixbuf", picture, nullptr);
}

// Without the program folder or its config folder, the window reports damage and ends the
// application. The list is then never loaded, so SelectFirstRow finds no rows.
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
  // The store is emptied first, then refilled with one row per entry holding its position i, so
  // row i always maps to rows_[i].
  gtk_list_store_clear(store_);
  rows_ = std::move(scan.rows);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    gtk_list_store_insert_with_values(store_, nullptr, -1, 0, static_cast<gint>(i), -1);
  }
  // The window title carries scan.count as text.
  gtk_window_set_title(gtk_window(), std::to_string(scan.count).c_str());
}

// In single selection mode, setting the cursor on the first path also selects it, which
// GetSelectedUser later reads.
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

// Returns a copy of the selected row. With no selection, or an index that maps to no row, it tells
// the user and clears the password field.
std::optional<TLogin> TForm1::GetSelectedUser() {
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(VST_login));
  if (gtk_tree_selection_get_selected(selection, &model, &iter)) {
    if (const TLogin* row = RowAt(model, &iter)) return *row;
  }
  ui::ShowInformation(gtk_window(),
                      "Porfavor seleccione un usuario...\rPuede crear un nuevo usuario en el "
                      "botón de arriba.");
  ui::ClearEntry(ed_password);
  return std::nullopt;
}

void TForm1::CheckLogin() {
  const std::optional<TLogin> user = GetSelectedUser();
  if (!user) return;
  // The typed text goes straight into a Secret, which is what is checked and handed over.
  const Secret typed(gtk_entry_get_text(GTK_ENTRY(ed_password)));
  bool right = false;
  // A file error during the check shows its message and stops there, before any lock is taken.
  try {
    right = VerifyPassword(AppPaths(), user->name, typed.view());
  } catch (const fileio::FileError& error) {
    ui::ShowError(gtk_window(), error.what());
    return;
  }
  if (!right) {
    ui::ShowMessage(gtk_window(), "la clave NO es correcta");
    return;
  }
  // One window per user: a second one would store its list over the first's.
  LockAttempt attempt = TakeUserLock(AppPaths(), user->name);
  // kBusy means another window holds this user; kFailed carries an error code for the message.
  if (attempt.outcome == LockAttempt::Outcome::kBusy) {
    ui::ShowMessage(gtk_window(), UserAlreadyOpenMessage(user->name));
    return;
  }
  if (attempt.outcome == LockAttempt::Outcome::kFailed) {
    ui::ShowError(gtk_window(), UserLockFailedMessage(attempt.error));
    return;
  }
  // The lock moves into user_lock before the handover, which returns only after the main window
  // has closed.
  user_lock = std::move(attempt.lock);
  LoginHandOver(typed, user->name);
}

void TForm1::SpeedButton2Click() {
  Hide();
  Form3->ShowNewUser();
}

// Any of the three Enter keys acts as a click on INGRESAR; returning true keeps the entry from
// also handling it. Other keys return false and go on as usual.
bool TForm1::ed_passwordKeyPress(const GdkEventKey& key) {
  if (key.keyval != GDK_KEY_Return && key.keyval != GDK_KEY_KP_Enter &&
      key.keyval != GDK_KEY_ISO_Enter) {
    return false;
  }
  button_entrarClick();
  return true;
}

// Only a single right-button press is handled. It moves the cursor, and with it the selection, to
// the row under the pointer, and returns true even off the rows, so no default handling follows.
// Other buttons and double presses return false.
bool TForm1::VST_loginButtonPress(const GdkEventButton& button) {
  if (button.button != 3 || button.type != GDK_BUTTON_PRESS) return false;
  GtkTreePath* path = nullptr;
  if (gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(VST_login), static_cast<gint>(button.x),
                                    static_cast<gint>(button.y), &path, nullptr, nullptr,
                                    nullptr)) {
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(VST_login), path, nullptr, FALSE);
    gtk_tree_path_free(path);
  }
  return true;
}

}  // namespace pivra
