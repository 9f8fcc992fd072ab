/*
 * Edits the user's list of e-mail addresses in a modal window. OpenOptionsDialog loads the list,
 * stops at once when loading fails, and otherwise shows a fresh TForm7 kept by the owner. rows_ is
 * the working copy, and store_ holds only indexes into it, turned into text by ListBox1GetText. So
 * each change to rows_ is followed by ShowRows or AppendListRow. Nothing reaches the file until
 * GUARDAR.
 */
#include "ui/dialogs/options_dialog.h"

#include <algorithm>

#include "accounts/email_list.h"
#include "common/program_version.h"
#include "ui/app/app_state.h"
#include "ui/kit/email_file_ui.h"
#include "ui/kit/lists.h"
#include "ui/kit/pictures.h"
#include "ui/kit/widgets.h"

namespace pivra {
namespace {

// Milliseconds Image1 stays visible after a successful save.
constexpr guint kSavedPictureMs = 1000;

GtkWidget* NewTextButton(const char* text) {
  GtkWidget* button = gtk_button_new_with_label(text);
  ui::SetAccessibleName(button, text);
  return button;
}

}  // namespace

bool OpenOptionsDialog(TForm& owner) {
  std::optional<std::vector<std::string>> emails = ui::LoadEmailsOrReport(owner.gtk_window());
  if (!emails) return false;
  TForm7& form = owner.Adopt(std::make_unique<TForm7>(std::move(*emails)));
  form.ShowModal(owner);
  return form.saved();
}

TForm7::TForm7(std::vector<std::string> emails)
    : rows_(std::move(emails)), floppy_(ui::FloppyPicture()) {
  BuildWindow();
  ConnectHandlers();
  ShowRows();
}

// Removes a pending hide timeout, whose data is this form, so it cannot run after the form is
// gone.
TForm7::~TForm7() {
  if (hide_picture_timer_ != 0) g_source_remove(hide_picture_timer_);
}

void TForm7::BuildWindow() {
  gtk_widget_set_name(window_, "Form7");
  gtk_window_set_title(gtk_window(), "Opciones de Pivra");
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, 406, 359);
  gtk_container_add(GTK_CONTAINER(window_), fixed);

  PageControl1 = gtk_notebook_new();
  ui::SetAccessibleName(PageControl1, "Opciones");
  ui::PlaceAt(fixed, PageControl1, 16, 16, 376, 280);
  BuildEmailPage();
  BuildButtons(fixed);
  ui::SetTabOrder(fixed, {PageControl1, BitBtn5, BitBtn4, BitBtn3});
  gtk_widget_show_all(fixed);
  // Hidden after show_all, which would otherwise show it: the picture appears only after a save.
  gtk_widget_hide(Image1);
  gtk_widget_grab_focus(BitBtn1);
}

void TForm7::BuildEmailPage() {
  TabSheet1 = gtk_fixed_new();
  GtkWidget* tab = gtk_label_new("Email");
  gtk_notebook_append_page(GTK_NOTEBOOK(PageControl1), TabSheet1, tab);

  ui::ListDesign design;
  design.accessible_name = "Emails";
  // Several rows can be selected, and delete removes all of them.
  design.selection = GTK_SELECTION_MULTIPLE;
  const ui::SingleColumnList list =
      ui::NewSingleColumnList(design, [this](std::size_t index) { return ListBox1GetText(index); });
  ListBox1 = list.view;
  ListBox1_scroll = list.scroll;
  store_ = list.store;
  ui::PlaceAt(TabSheet1, ListBox1_scroll, 8, 8, 352, 192);

  BitBtn1 = NewTextButton("add");
  ui::PlaceAt(TabSheet1, BitBtn1, 8, 208, 72, 32);
  BitBtn2 = NewTextButton("delete");
  ui::PlaceAt(TabSheet1, BitBtn2, 80, 208, 72, 32);
  ui::SetTabOrder(TabSheet1, {ListBox1_scroll, BitBtn1, BitBtn2});
}

void TForm7::BuildButtons(GtkWidget* fixed) {
  BitBtn5 = NewTextButton("PREDETERMINADO");
  ui::PlaceAt(fixed, BitBtn5, 16, 304, 144, 44);
  Image1 = gtk_image_new_from_pixbuf(floppy_.get());
  ui::SetAccessibleName(Image1, "Lista guardada");
  ui::PlaceAt(fixed, Image1, 167, 316, 32, 32);
  BitBtn4 = NewTextButton("GUARDAR");
  ui::PlaceAt(fixed, BitBtn4, 216, 304, 98, 44);
  BitBtn3 = NewTextButton("CERRAR");
  ui::PlaceAt(fixed, BitBtn3, 318, 304, 74, 44);
}

void TForm7::ConnectHandlers() {
  OnClicked<&TForm7::BitBtn1Click>(BitBtn1, this);
  OnClicked<&TForm7::BitBtn2Click>(BitBtn2, this);
  OnClicked<&TForm7::BitBtn3Click>(BitBtn3, this);
  OnClicked<&TForm7::BitBtn4Click>(BitBtn4, this);
  OnClicked<&TForm7::BitBtn5Click>(BitBtn5, this);
  // Closing by the frame is CERRAR.
  OnDeleteEvent<&TForm7::BitBtn3Click>(window_, this);
}

// An address read from the file need not be UTF-8: the list shows it
// readable, the bytes stay as they are.
std::string_view TForm7::ListBox1GetText(std::size_t index) const {
  // An index past rows_ gives empty text instead of reading out of range.
  return index < rows_.size() ? std::string_view(rows_[index]) : std::string_view();
}

void TForm7::ShowRows() {
  ui::SetListRows(store_, rows_.size());
}

bool TForm7::HasCurrentRow() const {
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(ListBox1), &cursor, nullptr);
  if (cursor == nullptr) return false;
  const bool valid = gtk_tree_path_get_indices(cursor)[0] < static_cast<gint>(rows_.size());
  gtk_tree_path_free(cursor);
  return valid;
}

void TForm7::BitBtn1Click() {
  std::optional<std::string> typed =
      ui::InputBox(gtk_window(), kProgramTitle, "Agregar nuevo email: ");
  // A cancelled or empty answer adds nothing; a repeated address is added like any other.
  if (!typed || typed->empty()) return;
  rows_.push_back(std::move(*typed));
  // Adds one store row holding the new last index, without rebuilding the rest.
  ui::AppendListRow(store_, rows_.size() - 1);
}

void TForm7::BitBtn2Click() {
  if (!HasCurrentRow()) return;
  if (!ui::ConfirmInformation(gtk_window(), "Confirmar Eliminar", "Estas seguro de eliminar?")) {
    return;
  }
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(ListBox1));
  GList* selected = gtk_tree_selection_get_selected_rows(selection, nullptr);
  std::vector<std::size_t> doomed;
  for (GList* p = selected; p != nullptr; p = p->next) {
    doomed.push_back(
        static_cast<std::size_t>(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(p->data))[0]));
  }
  g_list_free_full(selected, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  // From the last row to the first, so the indexes still to go stay right.
  std::sort(doomed.rbegin(), doomed.rend());
  // Example: with rows 1 and 3 of 5 selected, 3 is erased first, then 1; the other way round, the
  // address at 3 would have moved to 2 and the wrong row would go.
  for (std::size_t index : doomed) {
    if (index < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  // Indexes after the erased rows have shifted, so the store is rebuilt from rows_.
  ShowRows();
}

void TForm7::BitBtn3Click() {
  CloseModal(ModalResult::kCancel);
}

void TForm7::BitBtn4Click() {
  try {
    // On failure the error is reported and the method returns before saved_ is set or the picture
    // shown.
    SaveEmailList(AppPaths().emails_file(), rows_);
  } catch (const fileio::FileError& error) {
    ui::ReportEmailsWriteError(gtk_window(), error);
    return;
  }
  saved_ = true;
  ShowSavedPicture();
}

void TForm7::BitBtn5Click() {
  // Replaces the working copy with three example addresses; the file is untouched until GUARDAR.
  rows_ = {"ejemplo_1@gmail.com", "ejemplo_2@hotmail.com", "ejemplo_3@yahoo.com"};
  ShowRows();
}

void TForm7::ShowSavedPicture() {
  gtk_widget_show(Image1);
  // A second save within the second starts the second again.
  if (hide_picture_timer_ != 0) g_source_remove(hide_picture_timer_);
  hide_picture_timer_ = g_timeout_add(kSavedPictureMs, &TForm7::HideSavedPicture, this);
}

gboolean TForm7::HideSavedPicture(gpointer self) noexcept {
  auto* form = static_cast<TForm7*>(self);
  // Zeroed first, so neither the destructor nor the next save removes a source that is ending;
  // returning G_SOURCE_REMOVE ends it here.
  form->hide_picture_timer_ = 0;
  gtk_widget_hide(form->Image1);
  return G_SOURCE_REMOVE;
}

}  // namespace pivra
