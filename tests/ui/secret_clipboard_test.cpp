// Passwords on the clipboard, as another program on the same desktop sees
// them: what a copy from a password field offers, when it is taken back, what
// is left alone, and that password fields never offer PRIMARY.
#include "ui/kit/secret_clipboard.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "ui/app/startup.h"
#include "ui/dialogs/add_entry_dialog.h"
#include "ui/dialogs/edit_entry_dialog.h"
#include "ui/windows/details_window.h"
#include "ui/windows/login_window.h"

namespace pivra::test {
namespace {

// "Sol123ñ" in UTF-8; the STRING target carries it in Latin-1.
constexpr const char* kPassword = "Sol123\xC3\xB1";
constexpr const char* kPasswordLatin1 = "Sol123\xF1";

TData Entry() {
  TData entry;
  entry.servicio = "Gmail";
  entry.usuario = "ana.perez";
  entry.email = "ana@gmail.com";
  entry.password = kPassword;
  entry.creado = "05/03/2023";
  return entry;
}

// Another X client: the selections as any other program on the desktop
// gets them, through its own connection to the server.
class OtherProgram {
 public:
  OtherProgram() : display_(gdk_display_open(gdk_display_get_name(gdk_display_get_default()))) {}

  // What the selection offers as `target`, or nullopt when nothing is offered.
  std::optional<std::string> Data(GdkAtom selection, const char* target) {
    GtkSelectionData* data =
        gtk_clipboard_wait_for_contents(Clipboard(selection), gdk_atom_intern(target, FALSE));
    if (data == nullptr) return std::nullopt;
    std::optional<std::string> bytes;
    if (gtk_selection_data_get_length(data) >= 0) {
      bytes.emplace(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                    gtk_selection_data_get_length(data));
    }
    gtk_selection_data_free(data);
    return bytes;
  }
  std::optional<std::string> Text(GdkAtom selection) { return Data(selection, "UTF8_STRING"); }

  std::vector<std::string> Targets() {
    GdkAtom* atoms = nullptr;
    gint count = 0;
    std::vector<std::string> names;
    if (!gtk_clipboard_wait_for_targets(Clipboard(GDK_SELECTION_CLIPBOARD), &atoms, &count)) {
      return names;
    }
    for (gint i = 0; i < count; ++i) {
      gchar* name = gdk_atom_name(atoms[i]);
      names.emplace_back(name);
      g_free(name);
    }
    g_free(atoms);
    return names;
  }

  // Asks the X server: no window holds the selection. The test's X server
  // has no clients but this program and this connection.
  bool NobodyHolds(GdkAtom selection) {
    return gdk_selection_owner_get_for_display(display_, selection) == nullptr &&
           gdk_selection_owner_get_for_display(gdk_display_get_default(), selection) == nullptr;
  }

  // Takes the selection at the X server alone, without offering anything:
  // a program that GTK in this process hears of only through the server
  // (GTK's own bookkeeping of selections spans its displays).
  void Own(GdkAtom selection) {
    gdk_selection_owner_set_for_display(display_, Window(), selection, GDK_CURRENT_TIME, FALSE);
    gdk_display_sync(display_);
  }
  bool Holds(GdkAtom selection) {
    return gdk_selection_owner_get_for_display(display_, selection) == Window();
  }
  void Release(GdkAtom selection) {
    gdk_selection_owner_set_for_display(display_, nullptr, selection, GDK_CURRENT_TIME, FALSE);
    gdk_display_sync(display_);
  }

  // Copies `text` as any program would, and waits until the server has it.
  void Copy(const char* text) {
    gtk_clipboard_set_text(Clipboard(GDK_SELECTION_CLIPBOARD), text, -1);
    gdk_display_sync(display_);
  }

 private:
  GtkClipboard* Clipboard(GdkAtom selection) {
    return gtk_clipboard_get_for_display(display_, selection);
  }

  GdkWindow* Window() {
    if (window_ == nullptr) {
      GdkWindowAttr attributes{};
      attributes.window_type = GDK_WINDOW_TOPLEVEL;
      attributes.wclass = GDK_INPUT_ONLY;
      attributes.width = 1;
      attributes.height = 1;
      window_ = gdk_window_new(gdk_screen_get_root_window(gdk_display_get_default_screen(display_)),
                               &attributes, 0);
    }
    return window_;
  }

  GdkDisplay* display_;
  GdkWindow* window_ = nullptr;
};

// One connection for the whole run: GTK 2 does not take kindly to closing one.
OtherProgram& Other() {
  static OtherProgram* other = new OtherProgram;
  return *other;
}

// Focusing a field selects all of it, so an already focused field keeps its
// selection.
void PressKey(GtkWidget* field, guint key, GdkModifierType modifiers) {
  if (!gtk_widget_has_focus(field)) gtk_widget_grab_focus(field);
  ASSERT_TRUE(gtk_test_widget_send_key(field, key, modifiers));
  DrainEvents(50);
}

void SelectAll(GtkWidget* field) {
  gtk_editable_select_region(GTK_EDITABLE(field), 0, -1);
}

std::string TextOf(GtkWidget* field) {
  return gtk_entry_get_text(GTK_ENTRY(field));
}

// The "Copy" item of the field's context menu, opened with a right click;
// `act` gets it while the menu is up.
void WithContextMenuCopy(GtkWidget* field, const std::function<void(GtkWidget*)>& act) {
  GtkWidget* menu = nullptr;
  const gulong id = g_signal_connect(field, "populate-popup",
                                     G_CALLBACK(+[](GtkEntry*, GtkMenu* popup, gpointer found) {
                                       *static_cast<GtkWidget**>(found) = GTK_WIDGET(popup);
                                     }),
                                     &menu);
  SendRightClick(field, gtk_entry_get_text_window(GTK_ENTRY(field)), 5, 5);
  ASSERT_TRUE(WaitUntil([&] { return menu != nullptr; }));
  g_signal_handler_disconnect(field, id);
  GtkWidget* copy = nullptr;
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* item = items; item != nullptr; item = item->next) {
    const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
    if (label != nullptr && std::string(label) == GTK_STOCK_COPY) copy = GTK_WIDGET(item->data);
  }
  g_list_free(items);
  ASSERT_NE(copy, nullptr);
  act(copy);
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
  DrainEvents(20);
}

class SecretClipboardTest : public DialogTest {
 protected:
  void TearDown() override {
    details_.reset();
    ui::ClearCopiedSecret();
    ui::SetSecretClearDelayForTesting(0);
    DialogTest::TearDown();
  }

  // A details window on the screen, its password shown in clear (eye down)
  // or masked.
  TForm4& ShowDetails(bool password_shown) {
    details_ = std::make_unique<TForm4>();
    details_->Fill(Entry());
    details_->ShowNonModal();
    ShowAndWait(details_->window());
    if (password_shown) gtk_button_clicked(GTK_BUTTON(details_->SpeedButton1));
    EXPECT_EQ(gtk_entry_get_visibility(GTK_ENTRY(details_->Edit3)), password_shown);
    return *details_;
  }

  std::unique_ptr<TForm4> details_;
};

TEST_F(SecretClipboardTest, ACopyOfAShownPasswordOffersTheTextAndTheHint) {
  const struct {
    const char* how;
    std::function<void(GtkWidget*)> copy;
    std::string left_in_field;
  } ways[] = {
      {"Ctrl+C", [](GtkWidget* f) { PressKey(f, GDK_c, GDK_CONTROL_MASK); }, kPassword},
      {"Ctrl+Insert", [](GtkWidget* f) { PressKey(f, GDK_Insert, GDK_CONTROL_MASK); }, kPassword},
      {"menu Copy",
       [](GtkWidget* f) {
         WithContextMenuCopy(f,
                             [](GtkWidget* item) { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
       },
       kPassword},
      {"Ctrl+X", [](GtkWidget* f) { PressKey(f, GDK_x, GDK_CONTROL_MASK); }, ""},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    Other().Copy("antes");
    TForm4& details = ShowDetails(true);
    gtk_widget_grab_focus(details.Edit3);
    SelectAll(details.Edit3);
    way.copy(details.Edit3);
    ASSERT_TRUE(WaitUntil([] { return ui::HoldsCopiedSecret(); }));

    const std::vector<std::string> offered = Other().Targets();
    for (const char* target : {"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT", "text/plain",
                               "text/plain;charset=utf-8", "x-kde-passwordManagerHint"}) {
      EXPECT_NE(std::find(offered.begin(), offered.end(), target), offered.end()) << target;
    }
    EXPECT_EQ(Other().Data(GDK_SELECTION_CLIPBOARD, "x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(Other().Text(GDK_SELECTION_CLIPBOARD), kPassword);
    EXPECT_EQ(Other().Data(GDK_SELECTION_CLIPBOARD, "text/plain;charset=utf-8"), kPassword);
    EXPECT_EQ(Other().Data(GDK_SELECTION_CLIPBOARD, "STRING"), kPasswordLatin1);
    EXPECT_EQ(TextOf(details.Edit3), way.left_in_field);
    ui::ClearCopiedSecret();
  }
}

TEST_F(SecretClipboardTest, AMaskedPasswordCopiesNothing) {
  Other().Copy("antes");
  TForm4& details = ShowDetails(false);
  gtk_widget_grab_focus(details.Edit3);
  SelectAll(details.Edit3);
  PressKey(details.Edit3, GDK_c, GDK_CONTROL_MASK);
  PressKey(details.Edit3, GDK_x, GDK_CONTROL_MASK);
  WithContextMenuCopy(details.Edit3, [](GtkWidget* item) {
    // Greyed out: a person cannot choose it.
    EXPECT_FALSE(gtk_widget_get_sensitive(item));
  });
  g_signal_emit_by_name(details.Edit3, "copy-clipboard");
  DrainEvents(50);
  EXPECT_FALSE(ui::HoldsCopiedSecret());
  EXPECT_EQ(Other().Text(GDK_SELECTION_CLIPBOARD), "antes");
  EXPECT_EQ(TextOf(details.Edit3), kPassword);  // the cut deleted nothing
}

TEST_F(SecretClipboardTest, TheCopiedPasswordIsTakenBackAfterTheDelay) {
  ui::SetSecretClearDelayForTesting(300);
  TForm4& details = ShowDetails(true);
  SelectAll(details.Edit3);
  g_signal_emit_by_name(details.Edit3, "copy-clipboard");
  EXPECT_EQ(Other().Text(GDK_SELECTION_CLIPBOARD), kPassword);
  ASSERT_TRUE(WaitUntil([] { return !ui::HoldsCopiedSecret(); }));
  EXPECT_TRUE(Other().NobodyHolds(GDK_SELECTION_CLIPBOARD));
  EXPECT_EQ(Other().Text(GDK_SELECTION_CLIPBOARD), std::nullopt);
}

// The delay runs out after something else replaced the password on the
// clipboard: that content stays.
TEST_F(SecretClipboardTest, WhatReplacedThePasswordIsLeftAlone) {
  const struct {
    const char* what;
    std::function<void(TForm4&)> replace;
    std::string expected;
  } cases[] = {
      {"another program", [](TForm4&) { Other().Copy("de otro"); }, "de otro"},
      {"the user name copied next",
       [](TForm4& d) {
         SelectAll(d.Edit1);
         g_signal_emit_by_name(d.Edit1, "copy-clipboard");
       },
       "ana.perez"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui::SetSecretClearDelayForTesting(200);
    TForm4& details = ShowDetails(true);
    SelectAll(details.Edit3);
    g_signal_emit_by_name(details.Edit3, "copy-clipboard");
    ASSERT_TRUE(ui::HoldsCopiedSecret());
    c.replace(details);
    DrainEvents(500);
    EXPECT_FALSE(ui::HoldsCopiedSecret());
    EXPECT_EQ(Other().Text(GDK_SELECTION_CLIPBOARD), c.expected);
    EXPECT_EQ(Other().Data(GDK_SELECTION_CLIPBOARD, "x-kde-passwordManagerHint"), std::nullopt);
  }
}

// Another program takes the clipboard and the program ends before it has
// handled the server's notice: the other program keeps the clipboard.
TEST_F(SecretClipboardTest, AClipboardTakenJustBeforeTheEndIsLeftAlone) {
  TForm4& details = ShowDetails(true);
  SelectAll(details.Edit3);
  g_signal_emit_by_name(details.Edit3, "copy-clipboard");
  Other().Own(GDK_SELECTION_CLIPBOARD);
  ASSERT_TRUE(ui::HoldsCopiedSecret());  // not heard of yet
  ui::ClearCopiedSecret();
  EXPECT_TRUE(Other().Holds(GDK_SELECTION_CLIPBOARD));
  EXPECT_FALSE(ui::HoldsCopiedSecret());
  Other().Release(GDK_SELECTION_CLIPBOARD);
}

TEST_F(SecretClipboardTest, TheProgramsEndTakesTheCopiedPasswordBack) {
  StartWindows();
  bool copied = false;
  RunSoon([&] {
    TForm4& details = ShowDetails(true);
    SelectAll(details.Edit3);
    g_signal_emit_by_name(details.Edit3, "copy-clipboard");
    copied = Other().Text(GDK_SELECTION_CLIPBOARD) == kPassword;
    gtk_button_clicked(GTK_BUTTON(FindWindow<TForm1>("Form1")->button_cerrar));
  });
  RunApplication();
  EXPECT_TRUE(copied);
  EXPECT_FALSE(ui::HoldsCopiedSecret());
  EXPECT_TRUE(Other().NobodyHolds(GDK_SELECTION_CLIPBOARD));
}

TEST_F(SecretClipboardTest, APasswordFieldNeverOffersPrimaryAndKeepsItsSelection) {
  TForm4& details = ShowDetails(false);
  // A plain field does offer its selection: the probe works.
  SelectAll(details.Edit1);
  EXPECT_EQ(Other().Text(GDK_SELECTION_PRIMARY), "ana.perez");

  const struct {
    const char* how;
    std::function<void(GtkWidget*)> select;
  } ways[] = {
      {"selected while masked, then shown",
       [&](GtkWidget* f) {
         SelectAll(f);
         gtk_button_clicked(GTK_BUTTON(details.SpeedButton1));
       }},
      {"selected while shown", [](GtkWidget* f) { SelectAll(f); }},
      {"focus selects it all", [](GtkWidget* f) { gtk_widget_grab_focus(f); }},
      {"Shift+Home",
       [](GtkWidget* f) {
         gtk_widget_grab_focus(f);
         gtk_editable_set_position(GTK_EDITABLE(f), -1);
         PressKey(f, GDK_Home, GDK_SHIFT_MASK);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    gtk_editable_select_region(GTK_EDITABLE(details.Edit3), 0, 0);
    SelectAll(details.Edit1);
    ASSERT_EQ(Other().Text(GDK_SELECTION_PRIMARY), "ana.perez");
    const bool start_shown = std::string(way.how).find("masked") == std::string::npos;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(details.SpeedButton1), start_shown);
    way.select(details.Edit3);
    // Asked at once, before the program has handled anything else.
    EXPECT_NE(Other().Text(GDK_SELECTION_PRIMARY), kPassword);
    EXPECT_TRUE(Other().NobodyHolds(GDK_SELECTION_PRIMARY));
    // The selection is still there for Ctrl+C.
    gint start = 0, end = 0;
    EXPECT_TRUE(gtk_editable_get_selection_bounds(GTK_EDITABLE(details.Edit3), &start, &end));
    EXPECT_EQ(end - start, 7);
    g_signal_emit_by_name(details.Edit3, "copy-clipboard");
    EXPECT_EQ(Other().Text(GDK_SELECTION_CLIPBOARD), kPassword);
    ui::ClearCopiedSecret();
  }
}

// The add and edit dialogs' password fields go through the same path.
TEST_F(SecretClipboardTest, TheDialogsPasswordFieldsCopyAsSecrets) {
  const TData entry = Entry();
  const struct {
    const char* dialog;
    std::function<void()> open;
    std::function<GtkWidget*()> field;
    std::function<GtkWidget*()> eye;
    std::function<void()> close;
  } dialogs[] = {
      {"add", [this] { OpenAddEntryDialog(*owner_); },
       [] { return FindWindow<TForm5>("Form5")->Edit_pass; },
       [] { return FindWindow<TForm5>("Form5")->button_pass_add; },
       [] { gtk_button_clicked(GTK_BUTTON(FindWindow<TForm5>("Form5")->BT_CANCELAR_NUEVO_ITEM)); }},
      {"edit", [&] { RunEditEntryDialog(*owner_, entry); },
       [] { return FindWindow<TForm6>("Form6")->Edit_PASS_EDITAR; },
       [] { return FindWindow<TForm6>("Form6")->button_pass_editar; },
       [] { gtk_button_clicked(GTK_BUTTON(FindWindow<TForm6>("Form6")->BT_CANCELAR_EDITAR)); }},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.dialog);
    std::optional<std::string> masked_copy, shown_copy, hint;
    WhileShown(
        d.open,
        [&] {
          GtkWidget* field = d.field();
          gtk_entry_set_text(GTK_ENTRY(field), kPassword);
          Other().Copy("antes");
          SelectAll(field);
          PressKey(field, GDK_c, GDK_CONTROL_MASK);
          masked_copy = Other().Text(GDK_SELECTION_CLIPBOARD);
          gtk_button_clicked(GTK_BUTTON(d.eye()));
          SelectAll(field);
          PressKey(field, GDK_c, GDK_CONTROL_MASK);
          shown_copy = Other().Text(GDK_SELECTION_CLIPBOARD);
          hint = Other().Data(GDK_SELECTION_CLIPBOARD, "x-kde-passwordManagerHint");
        },
        d.close);
    EXPECT_EQ(masked_copy, "antes");
    EXPECT_EQ(shown_copy, kPassword);
    EXPECT_EQ(hint, "secret");
    ui::ClearCopiedSecret();
  }
}

}  // namespace
}  // namespace pivra::test
