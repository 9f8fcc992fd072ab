// The list's popup menu PopupMenu2 and the window menu PopupMenu1, with the
// paired check states of their "Ver Comentarios" and "Ver Fecha Creación"
// items.
#include <algorithm>

#include "ui/kit/pictures.h"
#include "ui/kit/signal_glue.h"
#include "ui/kit/widgets.h"
#include "ui/main_window/main_window.h"

namespace pivra {
namespace {

constexpr int kCommentsShownHeight = 90;

GtkWidget* NewMenu() {
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);  // the window owns it until it goes
  return menu;
}

GtkWidget* Append(GtkWidget* menu, GtkWidget* item, const char* caption) {
  ui::SetAccessibleName(item, caption);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_show_all(item);
  return item;
}

// Puts the picture and the caption in the item's own text column. Every item
// of a menu starts that column at the same place, after the room the check
// items keep for their mark, so pictures and captions line up in both kinds.
GtkWidget* WithPictureAndCaption(GtkWidget* menu, GtkWidget* item, const char* caption,
                                 ui::MenuItemKind picture) {
  GtkWidget* row = gtk_hbox_new(FALSE, 6);
  ui::PixbufPtr pixbuf = ui::MenuItemPicture(picture);
  gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_pixbuf(pixbuf.get()), FALSE, FALSE, 0);
  GtkWidget* label = gtk_label_new(caption);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), row);
  return Append(menu, item, caption);
}

GtkWidget* PictureItem(GtkWidget* menu, const char* caption, ui::MenuItemKind picture) {
  return WithPictureAndCaption(menu, gtk_menu_item_new(), caption, picture);
}

GtkWidget* CheckPictureItem(GtkWidget* menu, const char* caption, ui::MenuItemKind picture) {
  return WithPictureAndCaption(menu, gtk_check_menu_item_new(), caption, picture);
}

GtkWidget* Separator(GtkWidget* menu) {
  GtkWidget* item = gtk_separator_menu_item_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_show(item);
  return item;
}

// Puts the menu's top-left corner on the button's top-left corner. Where the
// screen has no room for it below, the menu opens upward instead, its
// bottom-left corner on the button's, so that it is shown whole, never scrolled.
void AtButtonCorner(GtkMenu* menu, gint* x, gint* y, gboolean* push_in, gpointer button) {
  GtkWidget* widget = GTK_WIDGET(button);
  gint origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &origin_x, &origin_y);
  GtkAllocation place;
  gtk_widget_get_allocation(widget, &place);
  *x = origin_x + place.x;
  *y = origin_y + place.y;
  *push_in = FALSE;
  GtkRequisition size;
  gtk_widget_size_request(GTK_WIDGET(menu), &size);
  GdkScreen* screen = gtk_widget_get_screen(widget);
  GdkRectangle monitor;
  gdk_screen_get_monitor_geometry(screen, gdk_screen_get_monitor_at_point(screen, *x, *y),
                                  &monitor);
  if (*y + size.height > monitor.y + monitor.height) {
    *y = std::max(monitor.y, origin_y + place.y + place.height - size.height);
  }
}

}  // namespace

void TForm2::BuildMenus() {
  BuildListMenu();
  BuildWindowMenu();
}

void TForm2::BuildListMenu() {
  using ui::MenuItemKind;
  PopupMenu2 = NewMenu();
  MenuItem14 = PictureItem(PopupMenu2, "Nuevo Item...", MenuItemKind::kNewItem);
  MenuItem15 = CheckPictureItem(PopupMenu2, "Ver Comentarios", MenuItemKind::kComments);
  MenuItem17 = CheckPictureItem(PopupMenu2, "Ver Fecha Creación", MenuItemKind::kCalendar);
  MenuItem4 = PictureItem(PopupMenu2, "Abrir WEB (Login)", MenuItemKind::kWebLogin);
  MenuItem7 = PictureItem(PopupMenu2, "Abrir WEB", MenuItemKind::kWeb);
  MenuItem8 = PictureItem(PopupMenu2, "Editar...", MenuItemKind::kEdit);
  using ui::CopyCommand;
  using ui::CopyCommandCaption;
  copy_user_item =
      PictureItem(PopupMenu2, CopyCommandCaption(CopyCommand::kUserName), MenuItemKind::kEdit);
  copy_password_item =
      PictureItem(PopupMenu2, CopyCommandCaption(CopyCommand::kPassword), MenuItemKind::kEdit);
  copy_email_item =
      PictureItem(PopupMenu2, CopyCommandCaption(CopyCommand::kEmail), MenuItemKind::kEdit);
  web_and_copy_item =
      PictureItem(PopupMenu2, CopyCommandCaption(CopyCommand::kWebAndPassword), MenuItemKind::kWeb);
  MenuItem5 = PictureItem(PopupMenu2, "Cancelar", MenuItemKind::kCancel);
  OnSignal<&TForm2::MenuItem14Click>(MenuItem14, "activate", this);
  OnSignal<&TForm2::MenuItem15Click>(MenuItem15, "activate", this);
  OnSignal<&TForm2::MenuItem17Click>(MenuItem17, "activate", this);
  OnSignal<&TForm2::MenuItem4Click>(MenuItem4, "activate", this);
  OnSignal<&TForm2::MenuItem7Click>(MenuItem7, "activate", this);
  OnSignal<&TForm2::MenuItem8Click>(MenuItem8, "activate", this);
  OnSignal<&TForm2::MenuItem5Click>(MenuItem5, "activate", this);
  OnSignal<&TForm2::CopyUserName>(copy_user_item, "activate", this);
  OnSignal<&TForm2::CopyPassword>(copy_password_item, "activate", this);
  OnSignal<&TForm2::CopyEmail>(copy_email_item, "activate", this);
  OnSignal<&TForm2::OpenWebAndCopyPassword>(web_and_copy_item, "activate", this);
}

void TForm2::BuildWindowMenu() {
  using ui::MenuItemKind;
  PopupMenu1 = NewMenu();
  MenuItem11 = PictureItem(PopupMenu1, "Seleccionar Todo", MenuItemKind::kSelectAll);
  MenuItem12 = PictureItem(PopupMenu1, "Seleccionar Nada", MenuItemKind::kSelectNone);
  MenuItem9 = Separator(PopupMenu1);
  MenuItem1 = CheckPictureItem(PopupMenu1, "Ver Comentarios", MenuItemKind::kComments);
  MenuItem2 = CheckPictureItem(PopupMenu1, "Ver Fecha Creación", MenuItemKind::kCalendar);
  MenuItem13 = Separator(PopupMenu1);
  MenuItem16 = PictureItem(PopupMenu1, "Opciones", MenuItemKind::kOptions);
  MenuItem6 = PictureItem(PopupMenu1, "Abrir desde Respaldo", MenuItemKind::kBackup);
  // Ctrl+L does the same from anywhere in the window (LockShortcut).
  lock_item = PictureItem(PopupMenu1, "Bloquear", MenuItemKind::kModernCipher);
  preferences_item = PictureItem(PopupMenu1, "Preferencias…", MenuItemKind::kOptions);
  // What the program does beyond the window's design goes into submenus, so
  // that the menu keeps its items and fits a small screen.
  files_item = PictureItem(PopupMenu1, "Archivos", MenuItemKind::kFiles);
  files_menu = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(files_item), files_menu);
  import_item = PictureItem(files_menu, "Importar…", MenuItemKind::kFiles);
  export_item = PictureItem(files_menu, "Exportar…", MenuItemKind::kFiles);
  merge_item = PictureItem(files_menu, "Combinar con archivo...", MenuItemKind::kMerge);
  security_item = PictureItem(PopupMenu1, "Seguridad", MenuItemKind::kSecurity);
  security_menu = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(security_item), security_menu);
  report_item = PictureItem(security_menu, "Informe de seguridad...", MenuItemKind::kReport);
  modern_cipher_item =
      PictureItem(security_menu, "Cifrado moderno...", MenuItemKind::kModernCipher);
  password_item = PictureItem(security_menu, "Cambiar clave maestra…", MenuItemKind::kModernCipher);
  MenuItem10 = PictureItem(PopupMenu1, "Acerca de...", MenuItemKind::kAbout);
  MenuItem3 = PictureItem(PopupMenu1, "Cancelar", MenuItemKind::kCancel);
  OnSignal<&TForm2::MenuItem11Click>(MenuItem11, "activate", this);
  OnSignal<&TForm2::MenuItem12Click>(MenuItem12, "activate", this);
  OnSignal<&TForm2::MenuItem1Click>(MenuItem1, "activate", this);
  OnSignal<&TForm2::MenuItem2Click>(MenuItem2, "activate", this);
  OnSignal<&TForm2::MenuItem16Click>(MenuItem16, "activate", this);
  OnSignal<&TForm2::MenuItem6Click>(MenuItem6, "activate", this);
  OnSignal<&TForm2::OnModernCipher>(modern_cipher_item, "activate", this);
  OnSignal<&TForm2::OnSecurityReport>(report_item, "activate", this);
  OnSignal<&TForm2::OnMergeWithFile>(merge_item, "activate", this);
  OnSignal<&TForm2::OnImport>(import_item, "activate", this);
  OnSignal<&TForm2::OnExport>(export_item, "activate", this);
  OnSignal<&TForm2::LockSession>(lock_item, "activate", this);
  OnSignal<&TForm2::OnPreferences>(preferences_item, "activate", this);
  OnSignal<&TForm2::OnChangeMasterPassword>(password_item, "activate", this);
  OnSignal<&TForm2::MenuItem10Click>(MenuItem10, "activate", this);
  OnSignal<&TForm2::MenuItem3Click>(MenuItem3, "activate", this);
}

// The entry commands when a row is selected, the others when none is.
void TForm2::PopupMenu2Popup() {
  const bool row_selected = PeekSelectedEntry().has_value();
  for (GtkWidget* item : {MenuItem4, MenuItem7, MenuItem8, copy_user_item, copy_password_item,
                          copy_email_item, web_and_copy_item}) {
    gtk_widget_set_visible(item, row_selected);
  }
  for (GtkWidget* item : {MenuItem14, MenuItem15, MenuItem17}) {
    gtk_widget_set_visible(item, !row_selected);
  }
  gtk_widget_show(MenuItem5);
}

void TForm2::ShowListMenu(guint button, guint32 time) {
  PopupMenu2Popup();
  gtk_menu_popup(GTK_MENU(PopupMenu2), nullptr, nullptr, nullptr, nullptr, button, time);
}

namespace {

// Under the row with the list's cursor (the list's top left corner without
// one), a little in from the left, where a right click on it would open the menu.
void AtListCursor(GtkMenu*, gint* x, gint* y, gboolean* push_in, gpointer tree) {
  GtkTreeView* view = GTK_TREE_VIEW(tree);
  gint origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_tree_view_get_bin_window(view), &origin_x, &origin_y);
  GdkRectangle cell{0, 0, 0, 0};
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(view, &path, nullptr);
  if (path != nullptr) {
    gtk_tree_view_get_cell_area(view, path, nullptr, &cell);
    gtk_tree_path_free(path);
  }
  *x = origin_x + cell.x + 16;
  *y = origin_y + cell.y + cell.height;
  *push_in = TRUE;
}

}  // namespace

void TForm2::ShowListMenuAtCursor() {
  PopupMenu2Popup();
  gtk_menu_popup(GTK_MENU(PopupMenu2), nullptr, nullptr, AtListCursor, VST, 0,
                 gtk_get_current_event_time());
}

void TForm2::SpeedButton7Click() {
  gtk_widget_set_visible(modern_cipher_item, !store_.modern());
  gtk_menu_popup(GTK_MENU(PopupMenu1), nullptr, nullptr, AtButtonCorner, SpeedButton7, 0,
                 gtk_get_current_event_time());
}

// A click toggles a check item by itself; the pair is set here from the
// state the commands keep, so both items always read alike.
void TForm2::SetPairChecked(GtkWidget* first, GtkWidget* second, bool checked) {
  for (GtkWidget* item : {first, second}) {
    g_signal_handlers_block_matched(item, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), checked);
    g_signal_handlers_unblock_matched(item, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  }
}

void TForm2::ShowCommentsPanel(bool shown) {
  comments_checked_ = shown;
  SetPairChecked(MenuItem15, MenuItem1, shown);
  if (!shown) {
    gtk_widget_hide(Panel3);
    return;
  }
  gtk_widget_show(Panel3);
  GtkAllocation area;
  gtk_widget_get_allocation(Splitter1, &area);
  gint handle = 5;
  gtk_widget_style_get(Splitter1, "handle-size", &handle, nullptr);
  gtk_paned_set_position(GTK_PANED(Splitter1), area.height - handle - kCommentsShownHeight);
}

void TForm2::ToggleComments(GtkWidget* clicked_item) {
  (void)clicked_item;  // both items of the pair read alike
  ShowCommentsPanel(!comments_checked_);
}

void TForm2::ToggleCreatedColumn(GtkWidget* clicked_item) {
  (void)clicked_item;
  created_checked_ = !created_checked_;
  SetColumnShown(kCreatedColumn, created_checked_);
  SetPairChecked(MenuItem17, MenuItem2, created_checked_);
}

}  // namespace pivra
