// Sorting the main list by a header click: the view's order changes, the
// vault's never does, and every command still acts on the rows the user
// sees in the order shown.
#include <gdk/gdkkeysyms.h>

#include "main_window_fixture.h"
#include "ui/dialogs/edit_entry_dialog.h"

namespace pivra::test {
namespace {

using Rows = std::vector<std::string>;

// Stored in an order that neither byte order nor a case-blind sort gives:
// accents and case are ignored, and ñ comes after n.
const Rows kStored = {"zeta", "Ñandú", "nube", "Árbol", "avión", "Banco", "Ola"};
const Rows kAscending = {"Árbol", "avión", "Banco", "nube", "Ñandú", "Ola", "zeta"};
const Rows kDescending = {"zeta", "Ola", "Ñandú", "nube", "Banco", "avión", "Árbol"};

EntryList SortFixture() {
  EntryList list;
  for (std::size_t i = 0; i < kStored.size(); ++i) {
    TData d;
    d.servicio = kStored[i];
    d.usuario = "u" + std::to_string(i);
    d.email = "e" + std::to_string(i) + "@correo.pe";
    d.password = "clave" + std::to_string(i);
    // 10/01, 11/02, 12/03, 13/01 ...: as dates, not the order of their texts.
    d.creado = std::to_string(10 + i) + "/0" + std::to_string(1 + i % 3) + "/2021";
    d.imagen = 30;
    list.Append(std::move(d));
  }
  return list;
}

class MainSortTest : public MainWindowTest {
 protected:
  void ClickHeader(int k) {
    gtk_tree_view_column_clicked(main_->VST_columns[static_cast<std::size_t>(k)]);
    DrainEvents();
  }
  bool Arrow(int k, GtkSortType order) {
    GtkTreeViewColumn* column = main_->VST_columns[static_cast<std::size_t>(k)];
    return gtk_tree_view_column_get_sort_indicator(column) &&
           gtk_tree_view_column_get_sort_order(column) == order;
  }
  bool AnyArrow() {
    for (GtkTreeViewColumn* column : main_->VST_columns) {
      if (gtk_tree_view_column_get_sort_indicator(column)) return true;
    }
    return false;
  }
  Rows StoredServices() {
    Rows out;
    for (std::size_t i = 0; i < main_->entries().size(); ++i) {
      out.push_back(main_->entries().entry(i).servicio);
    }
    return out;
  }
};

TEST_F(MainSortTest, AHeaderClickSortsUpThenDownThenBackAndTheVaultKeepsItsOrder) {
  TForm2& w = OpenMainWindowWith(SortFixture());
  ASSERT_EQ(ShownServices(), kStored);
  EXPECT_FALSE(AnyArrow());

  ClickHeader(1);
  EXPECT_EQ(ShownServices(), kAscending);
  EXPECT_TRUE(Arrow(1, GTK_SORT_ASCENDING));
  ClickHeader(1);
  EXPECT_EQ(ShownServices(), kDescending);
  EXPECT_TRUE(Arrow(1, GTK_SORT_DESCENDING));
  ClickHeader(1);
  EXPECT_EQ(ShownServices(), kStored);
  EXPECT_FALSE(AnyArrow());

  // Another column starts ascending; its arrow alone shows. Dates sort as
  // dates: 10/01 < 13/01 < 16/01 < 11/02 ...
  ClickHeader(1);
  w.list_view().SetColumnShown(5, true);  // CREADO is hidden at first
  DrainEvents();
  ClickHeader(5);
  EXPECT_FALSE(Arrow(1, GTK_SORT_ASCENDING));
  EXPECT_TRUE(Arrow(5, GTK_SORT_ASCENDING));
  EXPECT_EQ(ShownServices(), (Rows{"zeta", "Árbol", "Ola", "Ñandú", "avión", "nube", "Banco"}));

  // The filter shows the matching rows in the order chosen.
  ClickHeader(1);
  ClickHeader(1);                                           // descending by service
  gtk_combo_box_set_active(GTK_COMBO_BOX(w.ComboBox1), 1);  // the service
  DrainEvents();
  TypeFilter("n");
  EXPECT_EQ(ShownServices(), (Rows{"Ñandú", "nube", "Banco", "avión"}));
  EXPECT_TRUE(Arrow(1, GTK_SORT_DESCENDING));
  EXPECT_EQ(StoredServices(), kStored);
  SendDeleteEvent(w.window());
  DrainEvents();
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), kStored);
}

TEST_F(MainSortTest, DeleteAndEditActOnTheRowsShownAndTheFirstSelectedIsTheFirstShown) {
  TForm2& w = OpenMainWindowWith(SortFixture());
  ClickHeader(1);
  // The first two rows shown are Árbol (stored 3) and avión (stored 4);
  // the stored order would name zeta first if it were selected too.
  ClickRow(0);
  ClickRow(6, 1, GDK_CONTROL_MASK);  // zeta, stored first, shown last
  ASSERT_EQ(w.PeekSelectedEntry(), std::optional<std::size_t>(3));

  std::string shown_user;
  RunWhenShown("Form6", [&shown_user] {
    TForm6* edit = FindWindow<TForm6>("Form6");
    shown_user = gtk_entry_get_text(GTK_ENTRY(edit->Edit_USUARIO_EDITAR));
    gtk_entry_set_text(GTK_ENTRY(edit->Edit_USUARIO_EDITAR), "cambiado");
    gtk_button_clicked(GTK_BUTTON(edit->BT_ACTUALIZAR_DATOS));
  });
  gtk_button_clicked(GTK_BUTTON(w.BitBtn2));
  DrainEvents();
  EXPECT_EQ(shown_user, "u3");
  EXPECT_EQ(w.entries().entry(3).usuario, "cambiado");
  EXPECT_EQ(w.entries().entry(0).usuario, "u0");

  responder_.Script(GTK_RESPONSE_YES);
  Activate(w.window());  // back from the edit dialog
  gtk_widget_grab_focus(w.VST);
  SendKey(w.window(), GDK_KEY_Delete);
  DrainEvents();
  EXPECT_EQ(ShownServices(), (Rows{"avión", "Banco", "nube", "Ñandú", "Ola"}));
  EXPECT_EQ(StoredServices(), (Rows{"Ñandú", "nube", "avión", "Banco", "Ola"}));
}

TEST_F(MainSortTest, ChangedAndNewRowsTakeTheirPlaceAndKeepTheirSelection) {
  TForm2& w = OpenMainWindowWith(SortFixture());
  ClickHeader(2);  // by user name: u0 ... u6, the stored order
  FocusRow(2);     // u2, nube
  TData changed = w.entries().entry(2);
  changed.usuario = "zz";
  w.entries().SetEntry(2, changed);
  DrainEvents();
  EXPECT_EQ(ShownServices(), (Rows{"zeta", "Ñandú", "Árbol", "avión", "Banco", "Ola", "nube"}));
  EXPECT_EQ(SelectedServices(), Rows{"nube"});
  EXPECT_EQ(w.list_view().CursorEntry(), std::optional<std::size_t>(2));

  TData added;
  added.servicio = "Nuevo";
  added.usuario = "u25";
  added.creado = "01/01/2024";
  w.entries().Append(added);
  DrainEvents();
  EXPECT_EQ(ShownServices(),
            (Rows{"zeta", "Ñandú", "Nuevo", "Árbol", "avión", "Banco", "Ola", "nube"}));
  EXPECT_EQ(SelectedServices(), Rows{"nube"});
  ClickHeader(2);
  ClickHeader(2);
  EXPECT_EQ(ShownServices(),
            (Rows{"zeta", "Ñandú", "nube", "Árbol", "avión", "Banco", "Ola", "Nuevo"}));
}

}  // namespace
}  // namespace pivra::test
