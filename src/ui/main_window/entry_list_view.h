// The main list VST as one object: a GtkTreeView in fixed-height mode over a
// model that presents the visible rows of the window's EntryList, in list
// order or sorted by a column (a click on its header), with the selection
// kept in the entry list (so that rows hidden by the filter stay selected).
//
// Filtering can hide or show every row at once, and a tree view told of each
// row separately would take seconds for 100,000 rows. So a change of the
// hidden flags is taken in one step: the view lets go of the model, the
// model rebuilds its index of visible rows, and the view takes it back. The
// model reads the list; it never changes it.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

#include "vault/entry_list.h"
#include "vault/view_order.h"

namespace pivra::ui {

// The view follows the list: it listens to the list's changes and shows them.
class EntryListView : private EntryListListener {
 public:
  static constexpr int kColumnCount = 9;

  // What the view tells its window: the user changed the selection (the
  // entry list has taken it by then), or the cursor moved (by the user, or
  // because rows were loaded or deleted). Never told for the changes the
  // calls below make.
  struct Listener {
    std::function<void()> selection_changed;
    std::function<void()> cursor_changed;
  };

  // `entries` must outlive the view; `window` is where errors of its
  // handlers are reported.
  EntryListView(EntryList& entries, GtkWindow* window, Listener listener);
  ~EntryListView() override;
  EntryListView(const EntryListView&) = delete;
  EntryListView& operator=(const EntryListView&) = delete;

  GtkWidget* view() const { return view_; }
  GtkWidget* scroll() const { return scroll_; }  // the scrolled frame around it
  GtkTreeViewColumn* column(int k) const { return columns_[static_cast<std::size_t>(k)]; }
  GtkTreeModel* model() const { return model_; }
  void SetColumnShown(int k, bool shown);

  // The hidden flags changed (the filter): the view takes the model anew. The row `cursor` (its
  // index in the list as it is now) keeps the cursor if it is shown, and every shown row takes its
  // selection from the entry list.
  void Rebuild(std::optional<std::size_t> cursor);
  // True when the view shows exactly the rows that the list's hidden flags
  // leave (a filter keystroke that changed nothing needs no rebuild).
  bool ShowsListAsIs() const;
  // The view shows exactly the entry list's selection (after select all or
  // none in the list).
  void ShowSelectionOfList();

  // What a click on the header of column `k` does: sorts the view by it, up,
  // then down, then in the stored order again. The cursor and the selection
  // stay on their rows, and the cursor's row is scrolled into view.
  void SortByColumn(int k);
  const SortChoice& sort_choice() const;

  // The first selected row in the order shown (hidden rows included).
  std::optional<std::size_t> FirstSelected() const;
  // The list index of the row with the cursor, of the row at `iter`, and
  // where row `entry` is shown (nothing when hidden).
  std::optional<std::size_t> CursorEntry() const;
  std::optional<std::size_t> EntryAt(GtkTreeIter* iter) const;
  std::optional<std::size_t> VisiblePositionOf(std::size_t entry) const;

 private:
  // The list's changes. A loaded list is shown from its top; after a delete
  // the cursor stays on its row if that is still there. A row appended is
  // shown and scrolled into view, and the selection and the cursor stay.
  void RowsReplaced(const EntryList& list) override;
  void RowAppended(const EntryList& list, std::size_t row) override;
  void RowChanged(const EntryList& list, std::size_t row) override;
  void RowsDeleted(const EntryList& list, std::span<const std::size_t> removed) override;
  void BuildColumns();
  void AddColumn(int k);
  void ConnectHandlers();
  void BlockSignals(bool block);
  void SelectShownRowsOfList();
  void TakeSelectionFromView();
  void ShowSortArrows();
  // Lets go of the model, lets `change` reorder it, and takes it back.
  void Reattach(std::optional<std::size_t> cursor, const std::function<void(ViewOrder&)>& change);
  static void VSTGetText(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                         GtkTreeIter* iter, gpointer column) noexcept;
  static void VSTGetImageIndex(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                               GtkTreeIter* iter, gpointer self) noexcept;

  // The model over the visible rows (entry_list_view_model.cpp).
  struct Model {
    static GtkTreeModel* New(const EntryList& list);  // one reference, the caller's
    static ViewOrder& Order(GtkTreeModel* model);     // changed with views detached only
    static void Rebuild(GtkTreeModel* model);         // views detached first
    static bool ShowsListAsIs(GtkTreeModel* model);
    static void RowAppended(GtkTreeModel* model, std::size_t entry);
    static void RowChanged(GtkTreeModel* model, std::size_t entry);
    static std::size_t VisibleCount(GtkTreeModel* model);
    static std::optional<std::size_t> EntryAt(GtkTreeModel* model, GtkTreeIter* iter);
    static std::optional<std::size_t> EntryAtPath(GtkTreeModel* model, GtkTreePath* path);
    static std::optional<std::size_t> PositionOf(GtkTreeModel* model, std::size_t entry);
    static std::size_t EntryAtPosition(GtkTreeModel* model, std::size_t position);
  };

  EntryList& entries_;
  GtkWindow* window_;
  Listener listener_;
  GtkTreeModel* model_;
  GtkWidget* view_;
  GtkWidget* scroll_;
  GtkTreeSelection* selection_;
  std::array<GtkTreeViewColumn*, kColumnCount> columns_{};
  int cell_height_ = 30;
  gulong selection_changed_id_ = 0;
  gulong cursor_changed_id_ = 0;
};

}  // namespace pivra::ui
