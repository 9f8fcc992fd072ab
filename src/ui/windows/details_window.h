// The details window (Form4): one entry's credentials in a small window that
// stays above every other, to be read and copied. The main window is hidden
// while it is open; closing it brings the main window back.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "ui/kit/entry_copy.h"
#include "ui/kit/form.h"
#include "ui/kit/widgets.h"
#include "vault/entry.h"

namespace pivra {

class TForm4 : public TForm {
 public:
  TForm4();
  ~TForm4() override;

  static constexpr int kWidth = 456;
  static constexpr int kCollapsedHeight = 199;
  static constexpr int kExpandedHeight = 367;

  // Controls, named as in the window's design.
  GtkWidget* Panel1;
  GtkWidget* Label2;
  GtkWidget* Label1;
  GtkWidget* Edit1;
  GtkWidget* Label3;
  GtkWidget* Edit2;
  GtkWidget* Label4;
  GtkWidget* Edit3;
  GtkWidget* SpeedButton1;
  GtkWidget* Label5;      // the link's text
  GtkWidget* Label5_box;  // what takes its clicks and shows the hand pointer
  GtkWidget* Memo1;
  // The copy commands, on a right click anywhere in the window and at the
  // end of each field's own menu.
  GtkWidget* copy_menu;

  // Shows the window and waits until it closes.
  void ShowModal();
  // Shows the window and returns at once.
  void ShowNonModal();
  bool Closed() const { return closed_; }

  std::string MemoText() const;
  // The height the window asks for: collapsed or expanded.
  int ClientHeight() const { return height_; }

  // Handlers.
  void FormCreate() {}
  void FormActivate();
  void Label5Click();
  bool Label5Release(const GdkEventButton& button);
  void SpeedButton1Click();
  void FormClose();
  bool FormKeyPress(const GdkEventKey& key);

  // Fills the boxes, Memo1 and the title line (FillDetailsWindow's steps 2-4).
  void Fill(const TData& entry);
  // What closing the window does last (the main window shows itself again).
  void OnClosed(std::function<void()> closed) { on_closed_ = std::move(closed); }
  // Where the copy commands find the entry shown (nothing once it is gone).
  void CopiesFrom(std::function<const TData*()> entry) { copy_source_ = std::move(entry); }
  // "Copiar usuario" ... on the entry shown, confirmed in the title. Ctrl+B
  // copies the user name, as in the main list.
  void Copy(ui::CopyCommand command);

 private:
  void BuildWindow();
  void BuildBand(GtkWidget* fixed);
  void BuildCredentials(GtkWidget* fixed);
  void BuildMoreDetails(GtkWidget* fixed);
  void ConnectHandlers();
  // details_window_copy.cpp
  void BuildCopyMenu();
  void ConnectCopyMenus();
  void AddCopyItems(GtkWidget* menu);
  bool CopyShortcut(const GdkEventKey& key);
  bool WindowButtonPress(const GdkEventButton& button);
  void OnActiveChanged();
  void SetHeight(int height);
  void Show();

  GtkWidget* fixed_ = nullptr;
  int height_ = kCollapsedHeight;
  bool collapsed_ = true;  // "Más detalles" shows; the extra fields are hidden
  bool closed_ = false;
  gulong eye_clicked_id_ = 0;
  std::function<void()> on_closed_;
  std::function<const TData*()> copy_source_;
  ui::TitleNotice copy_notice_{gtk_window()};
  ui::PixbufPtr eye_picture_;
};

}  // namespace pivra
