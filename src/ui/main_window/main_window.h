// The main window (Form2): the list of the vault's entries with its filter,
// count and comments panel, the bottom bar of commands and the two popup
// menus. Its first activation loads the vault and closing it stores the vault
// and ends the program.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "accounts/session_settings.h"
#include "accounts/user_lock.h"
#include "passwords/password_estimates.h"
#include "ui/kit/entry_copy.h"
#include "ui/kit/form.h"
#include "ui/kit/vault_prompts.h"
#include "ui/kit/widgets.h"
#include "ui/main_window/entry_list_view.h"
#include "vault/entry_list.h"
#include "vault/entry_merge.h"
#include "vault/vault_store.h"

namespace pivra {

class TForm4;
class TLockWindow;
namespace ui {
class AutoLock;
}

class TForm2 : public TForm, private EntryListListener {
 public:
  // The main window of a login: it holds the login's vault store (user,
  // master password, paths) and the user's lock until it goes. Start-up keeps
  // it while the login window, hidden meanwhile, waits behind it.
  TForm2(VaultStore store, UserLock lock);
  ~TForm2() override;

  // What closing the window does last (start-up ends the program).
  void OnClosed(std::function<void()> closed) { on_closed_ = std::move(closed); }
  // The login's store: its user and the vault's flags.
  const VaultStore& store() const { return store_; }
  bool holds_user_lock() const { return lock_.held(); }

  static constexpr int kColumnCount = ui::EntryListView::kColumnCount;
  static constexpr int kPasswordsColumn = 4;
  static constexpr int kCreatedColumn = 5;
  // The count's font, and the width its digits have inside its 64-pixel
  // frame (the frame's border and the label's padding taken off).
  static constexpr int kCountFontPixels = 19;
  static constexpr int kCountTextWidth = 56;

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
  GtkWidget* copy_user_item;      // "Copiar usuario" (Ctrl+B)
  GtkWidget* copy_password_item;  // "Copiar contraseña" (Ctrl+C)
  GtkWidget* copy_email_item;     // "Copiar e-mail"
  GtkWidget* web_and_copy_item;   // "Abrir WEB y copiar contraseña"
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
  // "Seguridad", the submenu of the commands added to the window's design.
  GtkWidget* security_item;
  GtkWidget* security_menu;
  GtkWidget* report_item;         // "Informe de seguridad..."
  GtkWidget* modern_cipher_item;  // "Cifrado moderno...", only for a user in the classic form
  GtkWidget* files_item;          // "Archivos": the submenu of commands on other files
  GtkWidget* files_menu;
  GtkWidget* import_item;       // "Importar…": entries from another program's file
  GtkWidget* export_item;       // "Exportar…": the list to a file in clear text
  GtkWidget* merge_item;        // "Combinar con archivo..."
  GtkWidget* lock_item;         // "Bloquear" (Ctrl+L)
  GtkWidget* preferences_item;  // "Preferencias…": when the session locks itself
  GtkWidget* password_item;     // "Cambiar clave maestra…", in "Seguridad"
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
  // A new details window kept by this one, filled
  // from `entry`. The caller hides this window and shows the details.
  TForm4& FillDetailsWindow(const TData& entry);

  // Operations of the main list.
  void RefreshCount();
  void ShowAllRows();
  void ApplyFilter(int field_index, const std::string& text);
  // The first selected row in the order shown (hidden or not). GetSelectedEntry
  // shows "Seleccione un item primero!" when there is none.
  std::optional<std::size_t> GetSelectedEntry();
  std::optional<std::size_t> PeekSelectedEntry() const;

  // Commands.
  void CopyUserName();
  void CopyPassword();
  void CopyEmail();
  void OpenWebAndCopyPassword();
  void OpenWebOfSelected();
  void DeleteSelectedEntries();
  void ToggleComments(GtkWidget* clicked_item);
  void ToggleCreatedColumn(GtkWidget* clicked_item);
  void EditSelectedEntry();
  // Edits row `row` in a dialog above `owner`; true after OK.
  bool EditRow(std::size_t row, TForm& owner);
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
  void OnModernCipher();
  void OnMergeWithFile();
  void OnPreferences();
  void OnImport();
  void OnExport();
  void OnChangeMasterPassword();
  // "Bloquear" and Ctrl+L: closes every other window and box of the
  // session, then stores the list asking what closing would ask, and locks.
  void LockSession();
  // The same without a question: what would need an answer is kept as a
  // conflict copy beside the vault.
  void LockAutomatically();
  bool locked() const { return locked_; }
  ui::AutoLock* auto_lock() const { return auto_lock_.get(); }
  const SessionSettings& session_settings() const { return session_settings_; }
  TLockWindow* lock_window() const { return lock_window_.get(); }
  void MenuItem10Click();
  void OnSecurityReport();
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
  void ListenToEntries();
  void ShowFilteredRows();
  void SetCommentsText(const std::string& text);
  void SetColumnShown(int column, bool shown);
  // Menus (main_window_menus.cpp).
  void BuildMenus();
  void ShowListMenu(guint button, guint32 time);
  // The Menu key or Shift+F10 in the list: the list's menu at the focused row.
  void ShowListMenuAtCursor();
  void BuildListMenu();
  void BuildWindowMenu();
  void SetPairChecked(GtkWidget* first, GtkWidget* second, bool checked);
  void ShowCommentsPanel(bool shown);
  // Persistence and activation (main_window.cpp).
  void ScheduleActivation();
  void ActivateWhenIdle();
  void OnActiveChanged();
  OpenResult LoadVaultOnce();
  void SettleActivationFlags();
  void ShowReadOnly();
  // The list's changes, as the window's own bookkeeping follows them.
  void RowsReplaced(const EntryList& list) override;
  void RowsDeleted(const EntryList& list, std::span<const std::size_t> removed) override;
  void EndProgram();
  void OpenDetails(std::size_t row, bool modal);
  // The lock (main_window_lock.cpp).
  bool LockShortcut(const GdkEventKey& key);
  // Copying and the list's shortcuts (main_window_copy.cpp).
  bool ListShortcut(const GdkEventKey& key);
  void CopySelected(ui::CopyCommand command);
  enum class LockKind { kManual, kAutomatic };
  void RequestLock(LockKind kind);
  void LockNow(LockKind kind);
  bool StoreBeforeLock(LockKind kind);
  void WipeSession();
  void TellWhatTheLockStored();
  void StartAutoLock();
  bool OnWindowState(const GdkEventWindowState& state);
  void RememberView();
  void RestoreView();
  void Unlock(Secret typed);

  EntryList entries_;
  std::unique_ptr<ui::EntryListView> list_;  // after entries_, which it reads
  // The strength estimates for the security report, made in the background
  // from each list loaded, so that the report opens without waiting for them.
  PasswordEstimates estimates_;
  VaultStore store_;
  UserLock lock_;
  bool load_tried_ = false;  // the first activation ran: closing stores the list
  std::function<void()> on_closed_;
  ui::WindowVaultPrompts prompts_;
  std::optional<std::size_t> last_focused_row_;
  bool showing_modally_ = false;
  // The comments panel follows the focused row, except right after a delete
  // until the focus moves again.
  bool comments_follow_focus_ = true;
  bool comments_checked_ = false;
  bool created_checked_ = false;
  Bevel panel5_bevel_ = Bevel::kNone;
  bool panel5_pressed_ = false;
  guint activation_idle_ = 0;
  bool activating_ = false;
  bool ignore_return_activation_ = false;
  gulong reveal_clicked_id_ = 0;
  ui::TitleNotice copy_notice_{gtk_window()};  // a copy's confirmation
  // While locked: the lock window, and what the main window showed.
  bool locked_ = false;
  bool lock_requested_ = false;
  LockKind requested_kind_ = LockKind::kManual;
  // An automatic lock that could write nothing at all keeps the list (and
  // the store and the user's lock) behind the lock window.
  bool list_kept_while_locked_ = false;
  std::optional<UnattendedStore> unattended_store_;  // told after the unlock
  SessionSettings session_settings_;
  std::unique_ptr<ui::AutoLock> auto_lock_;
  std::unique_ptr<TLockWindow> lock_window_;
  std::unique_ptr<EntryDigester> view_digester_;
  std::vector<EntryDigest> selected_digests_;
  double scroll_position_ = 0;

  ui::PixbufPtr add_picture_;
  ui::PixbufPtr pencil_picture_;
  ui::PixbufPtr broom_picture_;
  ui::PixbufPtr shredder_picture_;
  ui::PixbufPtr menu_picture_;
  ui::PixbufPtr eye_picture_;
};

}  // namespace pivra
