// The details window's copy commands: a menu on a right click anywhere in
// the window, the same items at the end of each field's own menu, and the
// main list's Ctrl+B. Ctrl+C stays the fields' own: a field selects its
// whole text when it takes the focus, so the key would rarely mean the
// password here.
#include <gdk/gdkkeysyms.h>

#include "ui/kit/signal_glue.h"
#include "ui/kit/widgets.h"
#include "ui/windows/details_window.h"

namespace pivra {
namespace {

constexpr const char* kCommandKey = "pivra-copy-command";

GtkWidget* CopyItem(ui::CopyCommand command) {
  const char* caption = ui::CopyCommandCaption(command);
  GtkWidget* item = gtk_menu_item_new_with_label(caption);
  ui::SetAccessibleName(item, caption);
  g_object_set_data(G_OBJECT(item), kCommandKey, GINT_TO_POINTER(static_cast<int>(command)));
  gtk_widget_show(item);
  return item;
}

}  // namespace

void TForm4::Copy(ui::CopyCommand command) {
  const TData* entry = copy_source_ ? copy_source_() : nullptr;
  if (entry == nullptr) return;
  ui::RunCopyCommand(command, *entry, copy_notice_);
}

void TForm4::AddCopyItems(GtkWidget* menu) {
  auto activated = +[](GtkMenuItem* item, gpointer self) {
    auto* form = static_cast<TForm4*>(self);
    const auto command = static_cast<ui::CopyCommand>(
        GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kCommandKey)));
    ui::RunGuarded(form->gtk_window(), [form, command] { form->Copy(command); });
  };
  for (const ui::CopyCommand command : ui::kCopyCommands) {
    GtkWidget* item = CopyItem(command);
    g_signal_connect(item, "activate", reinterpret_cast<GCallback>(activated), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
}

void TForm4::BuildCopyMenu() {
  copy_menu = gtk_menu_new();
  ui::SetAccessibleName(copy_menu, "Copiar");
  AddCopyItems(copy_menu);
  gtk_menu_attach_to_widget(GTK_MENU(copy_menu), window_, nullptr);
}

void TForm4::ConnectCopyMenus() {
  // A toplevel hears no clicks unless it asks for them; the fields and the
  // band pass theirs up to it.
  gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK);
  OnButtonPress<&TForm4::WindowButtonPress>(window_, this);
  auto populate = +[](GtkWidget*, GtkMenu* menu, gpointer self) {
    auto* form = static_cast<TForm4*>(self);
    ui::RunGuarded(form->gtk_window(), [form, menu] {
      GtkWidget* separator = gtk_separator_menu_item_new();
      gtk_widget_show(separator);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), separator);
      form->AddCopyItems(GTK_WIDGET(menu));
    });
  };
  for (GtkWidget* field : {Edit1, Edit2, Edit3, Memo1}) {
    g_signal_connect(field, "populate-popup", reinterpret_cast<GCallback>(populate), this);
  }
}

// The fields show their own menus; a right click elsewhere shows the copy menu.
bool TForm4::WindowButtonPress(const GdkEventButton& button) {
  if (button.button != 3 || button.type != GDK_BUTTON_PRESS) return false;
  gtk_menu_popup(GTK_MENU(copy_menu), nullptr, nullptr, nullptr, nullptr, button.button,
                 button.time);
  return true;
}

bool TForm4::CopyShortcut(const GdkEventKey& key) {
  const guint modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_CONTROL_MASK || gdk_keyval_to_lower(key.keyval) != GDK_KEY_b) return false;
  Copy(ui::CopyCommand::kUserName);
  return true;
}

}  // namespace pivra
