// The options dialog (Form7): the list of the user's own e-mail addresses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/kit/form.h"
#include "ui/kit/modal_form.h"
#include "ui/kit/widgets.h"

namespace pivra {

class TForm7;

// Creates a fresh options dialog kept by `owner` (the main window, the
// add-entry or the edit-entry dialog), loads its list from emails.txt and
// shows it modally. True when GUARDAR stored the
// list meanwhile: the opener then reads the file again for its own choices.
bool OpenOptionsDialog(TForm& owner);

class TForm7 : public TModalForm {
 public:
  // The list's working copy starts as `emails`.
  explicit TForm7(std::vector<std::string> emails);
  ~TForm7() override;

  GtkWidget* PageControl1;
  GtkWidget* TabSheet1;
  GtkWidget* ListBox1;         // the GtkTreeView
  GtkWidget* ListBox1_scroll;  // its scrolled frame
  GtkWidget* BitBtn1;          // add
  GtkWidget* BitBtn2;          // delete
  GtkWidget* BitBtn5;          // PREDETERMINADO
  GtkWidget* Image1;           // the floppy disk shown after a save
  GtkWidget* BitBtn4;          // GUARDAR
  GtkWidget* BitBtn3;          // CERRAR

  // The rows of ListBox1, exactly as they will be written.
  const std::vector<std::string>& rows() const { return rows_; }
  // True once GUARDAR has stored the list.
  bool saved() const { return saved_; }

  // Handlers.
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();

 private:
  void BuildWindow();
  void BuildEmailPage();
  void BuildButtons(GtkWidget* fixed);
  void ConnectHandlers();
  void ShowRows();
  bool HasCurrentRow() const;
  void ShowSavedPicture();
  static gboolean HideSavedPicture(gpointer self) noexcept;
  std::string_view ListBox1GetText(std::size_t index) const;

  std::vector<std::string> rows_;
  GtkListStore* store_ = nullptr;  // one int column: the index into rows_
  guint hide_picture_timer_ = 0;
  bool saved_ = false;
  ui::PixbufPtr floppy_;
};

}  // namespace pivra
