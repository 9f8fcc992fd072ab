// The main window (Form2): the list of the vault's entries with its filter,
// count and comments panel, the bottom bar of commands and the two popup
// menus. Its first activation loads the vault and closing it stores the vault
// and ends the program.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "accounts/user_lock.h"
#include "ui/entry_list_view.h"
#include "ui/form.h"
#include "ui/vault_prompts.h"
#include "ui/widgets.h"
#include "vault/entry_list.h"
#include "vault/password_estimates.h"
#include "vault/vault_store.h"

namespace pivra {

class TForm4;

class TForm2 : public TForm {
 public:
  // The main window of a login: it holds the login's vault store (user,
  // master password, paths) and the user's lock until it goes. Start-up keeps
  // it alive under the login window, which is hidden while this one shows.
  TForm2(VaultStore store, UserLock lock);
  // The instance start-up creates and never shows: no login behind it.
  TForm2();
  ~TForm2() override;

  // What closing the window does last (start-up ends the program).
  void OnClosed(std::function<void()> closed) { on_closed_ = std::move(closed); }
  // The login's store, or null for the start-up instance.
  const VaultStore* store() const { return store_ ? &*store_ : nullptr; }
  bool holds_user_lock() const { return lock_.held(); }

  static constexpr int kColumnCount = ui::EntryListView::kColumnCount;
  static constexpr int kPasswordsColumn = 4;
  static constexpr int kCreatedColumn = 5;

  // Controls, named as in the window's design.
  GtkWidget* Panel2;
  GtkWidget* Panel4;
  GtkWidget* Splitter1;  // the paned that holds Panel4 above and Panel3 below
  GtkWidget* Panel3;
  GtkWidget* Memo_comentarios;
  GtkWidget* Panel5;
  GtkWidget* VST;         // the GtkTreeView
  GtkWidget* VST_scroll;  // its scrolled frame
  std::array<GtkTreeViewColumn*, kColumnCount> VST_columns;
  GtkWidget* NUEVO_ITEM;
  GtkWidget* BitBtn2;
  GtkWidget* ComboBox1;
  GtkWidget* ed_filter;
  GtkWidget* BitBtn1;
  GtkWidget* StaticText1;  // the bordered frame
  GtkWidget* StaticText1_label;
  GtkWidget* SpeedButton2;
  GtkWidget* SpeedButton7;
  GtkWidget* SpeedButton9;
  // PopupMenu2, the list's menu.
  GtkWidget* PopupMenu2;
  GtkWidget* MenuItem14;
  GtkWidget* MenuItem15;
  GtkWidget* MenuItem17;
  GtkWidget* MenuItem4;
  GtkWidget* MenuItem7;
  GtkWidget* MenuItem8;
  GtkWidget* MenuItem5;
  // PopupMenu1, the window menu.
  GtkWidget* PopupMenu1;
  GtkWidget* MenuItem11;
  GtkWidget* MenuItem12;
  GtkWidget* MenuItem9;
  GtkWidget* MenuItem1;
  GtkWidget* MenuItem2;
  GtkWidget* MenuItem13;
  GtkWidget* MenuItem16;
  GtkWidget* MenuItem6;
  GtkWidget* MenuItem19;  // "Cifrado moderno...", only for a user in the classic form
  GtkWidget* MenuItem18;  // "Informe de seguridad..."
  GtkWidget* MenuItem10;
  GtkWidget* MenuItem3;

  // Shows the window modally; returns when it has closed or the application
  // has ended.
  void ShowModal();
  bool ShowingModally() const { return showing_modally_; }
  // The details window closing brings the main window back.
  void ShowAgain();

  EntryList& entries() { return entries_; }
  const std::optional<std::size_t>& last_focused_row() const { return last_focused_row_; }
  std::string CommentsText() const;
  ui::EntryListView& list_view() { return *list_; }
  GtkTreeModel* list_model() const { return list_->model(); }
  // A new details window kept by this one (Form4 then refers to it), filled
  // from `entry`. The caller hides this window and shows the details.
  TForm4& FillDetailsWindow(const TData& entry);

  // Operations of the main list.
  void RefreshCount();
  void ShowAllRows();
  void ApplyFilter(int field_index, const std::string& text);
  // The first selected row in list order (hidden or not). GetSelectedEntry
  // shows "Seleccione un item primero!" when there is none.
  std::optional<std::size_t> GetSelectedEntry();
  std::optional<std::size_t> PeekSelectedEntry() const;

  // Commands.
  void DeleteSelectedEntries();
  void ToggleComments(GtkWidget* clicked_item);
  void ToggleCreatedColumn(GtkWidget* clicked_item);
  void EditSelectedEntry();
  void AddEntry();

  // Handlers of the window and the list.
  void FormCreate();
  void FormActivate();
  void FormClose();
  void ed_filterChange();
  void ComboBox1Change();
  void BitBtn1Click();
  void Panel5Click();
  bool Panel5MouseDown(const GdkEventButton& button);
  bool Panel5MouseUp(const GdkEventButton& button);
  void VSTChange();
  void VSTFocusChanged(std::optional<std::size_t> row);
  void VSTEnter();
  void VSTDblClick();
  bool VSTButtonPress(const GdkEventButton& button);
  // Handlers of the bottom bar and the menus.
  void NUEVO_ITEMClick() { AddEntry(); }
  void BitBtn2Click() { EditSelectedEntry(); }
  void SpeedButton2Click() { DeleteSelectedEntries(); }
  void SpeedButton7Click();
  void SpeedButton9Click();
  void PopupMenu2Popup();
  void MenuItem14Click() { AddEntry(); }
  void MenuItem15Click() { ToggleComments(MenuItem15); }
  void MenuItem17Click() { ToggleCreatedColumn(MenuItem17); }
  void MenuItem4Click();
  void MenuItem7Click();
  void MenuItem8Click() { EditSelectedEntry(); }
  void MenuItem5Click() {}
  void MenuItem11Click();
  void MenuItem12Click();
  void MenuItem1Click() { ToggleComments(MenuItem1); }
  void MenuItem2Click() { ToggleCreatedColumn(MenuItem2); }
  void MenuItem16Click();
  void MenuItem6Click();
  void MenuItem19Click();
  void MenuItem10Click();
  void MenuItem18Click();
  // The health report's edit: `row` becomes the only selected row and is
  // edited in a dialog above `report`; true after OK.
  bool EditEntryFromReport(std::size_t row, TForm& report);
  void MenuItem3Click() {}

  // How the close box is drawn: no bevel until pressed, then lowered while
  // pressed and raised after.
  enum class Bevel { kNone, kLowered, kRaised };
  Bevel panel5_bevel() const { return panel5_bevel_; }

 private:
  // Window layout (main_window_layout.cpp).
  void BuildWindow();
  GtkWidget* BuildListArea();
  GtkWidget* BuildCommentsPanel();
  GtkWidget* BuildBottomBar();
  GtkWidget* BuildLeftButtons();
  GtkWidget* BuildRightGroup();
  void BuildFilterControls(GtkWidget* fixed);
  void BuildCountAndSpeedButtons(GtkWidget* fixed);
  void ConnectHandlers();
  bool MoveFocusByTab(const GdkEventKey& key);
  // The list, the filter and the comments (main_window_filter.cpp).
  void BuildList();
  void ConnectListHandlers();
  void RebuildListView(std::optional<std::size_t> cursor);
  void ShowFilteredRows();
  void SetCommentsText(const std::string& text);
  void SetColumnShown(int column, bool shown);
  // Menus (main_window_menus.cpp).
  void BuildMenus();
  void ShowListMenu(guint button, guint32 time);
  void BuildListMenu();
  void BuildWindowMenu();
  void SetPairChecked(GtkWidget* first, GtkWidget* second, bool checked);
  void ShowCommentsPanel(bool shown);
  // Persistence and activation (main_window.cpp).
  TForm2(std::optional<VaultStore> store, UserLock lock);
  void ScheduleActivation();
  void ActivateWhenIdle();
  void OnActiveChanged();
  OpenResult LoadVaultOnce();
  void SettleActivationFlags();
  void AfterListReplaced();
  void EndProgram();
  void OpenDetails(std::size_t row, bool modal);

  EntryList entries_;
  std::unique_ptr<ui::EntryListView> list_;  // after entries_, which it reads
  // The strength estimates for the security report, made in the background
  // from each list loaded, so that the report opens without waiting for them.
  PasswordEstimates estimates_;
  std::optional<VaultStore> store_;
  UserLock lock_;
  bool load_tried_ = false;  // the first activation ran: closing stores the list
  std::function<void()> on_closed_;
  ui::WindowVaultPrompts prompts_;
  std::optional<std::size_t> last_focused_row_;
  bool showing_modally_ = false;
  bool comments_checked_ = false;
  bool created_checked_ = false;
  Bevel panel5_bevel_ = Bevel::kNone;
  bool panel5_pressed_ = false;
  guint activation_idle_ = 0;
  bool activating_ = false;
  bool ignore_return_activation_ = false;
  gulong reveal_clicked_id_ = 0;

  ui::PixbufPtr add_picture_;
  ui::PixbufPtr pencil_picture_;
  ui::PixbufPtr broom_picture_;
  ui::PixbufPtr shredder_picture_;
  ui::PixbufPtr menu_picture_;
  ui::PixbufPtr eye_picture_;
};

}  // namespace pivra
