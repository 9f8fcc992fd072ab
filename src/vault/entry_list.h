// The rows of the main list, in order: each row owns one TData plus the flags
// and stored row fields the vault stream carries. All list logic that does not
// need a window lives here (filter, count, selection, delete).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret.h"
#include "vault/entry.h"

namespace pivra {

// Row fields read from a vault stream and written back unchanged.
struct RowLayout {
  uint16_t height = 30;
  uint8_t alignment = 50;
  uint8_t check_state = 0;
  uint8_t check_type = 0;
  friend bool operator==(const RowLayout&, const RowLayout&) = default;
};

// The filter's field choice, in the order of the window's drop-down list.
enum class FilterField {
  kTodo = 0,
  kServicio = 1,
  kUsuario = 2,
  kEmail = 3,
  kPasswords = 4,
  kCreado = 5,
  kNotas = 6,
};

class EntryList;

// Told of every change to a list's rows, for what shows or follows them (the
// window's view, the background estimates). Each is told after the change.
class EntryListListener {
 public:
  virtual ~EntryListListener() = default;
  // Any row may be new: the list was cleared, loaded or taken from another.
  virtual void RowsReplaced(const EntryList& /*list*/) {}
  virtual void RowAppended(const EntryList& /*list*/, std::size_t /*row*/) {}
  // Row `row` has another record (its flags are as they were).
  virtual void RowChanged(const EntryList& /*list*/, std::size_t /*row*/) {}
  // The rows that were at the indexes in `removed` (ascending) are gone; the
  // others moved up (see EntryList::IndexAfterRemoval).
  virtual void RowsDeleted(const EntryList& /*list*/, std::span<const std::size_t> /*removed*/) {}
};

class EntryList {
 public:
  EntryList() = default;
  // The rows move; the listeners stay with the list they listen to, and the
  // one moved into tells its own that its rows were replaced.
  EntryList(EntryList&& other) noexcept;
  EntryList& operator=(EntryList&& other) noexcept;
  // Rows hold passwords: their texts are wiped whenever they are dropped.
  ~EntryList();
  struct Row {
    TData data;
    bool selected = false;
    bool hidden = false;
    RowLayout layout;
  };

  // `listener` is told of every change until it is removed; it must be
  // removed before it goes.
  void AddListener(EntryListListener* listener);
  void RemoveListener(EntryListListener* listener);

  // Row indexes are checked: an index past the end throws std::out_of_range.
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const Row& row(std::size_t i) const { return rows_.at(i); }
  const TData& entry(std::size_t i) const { return rows_.at(i).data; }

  // Appends a row at the end (shown, not selected unless said) and returns its index.
  std::size_t Append(TData data, RowLayout layout = {}, bool selected = false, bool hidden = false);
  // Replaces a row's record (the edit dialog); flags are kept.
  void SetEntry(std::size_t i, TData data);
  void Clear();
  // Makes room for `rows` rows without moving them again (a hint; never shrinks).
  void Reserve(std::size_t rows);

  // RefreshCount's text: every row, hidden ones included, in decimal.
  std::string CountText() const;

  void ShowAllRows();
  // Hides the rows in which none of the chosen fields contains `text`
  // (ASCII letters compared without case). Selection is untouched. An empty
  // text shows every row. A field value outside the enum throws
  // std::invalid_argument.
  void ApplyFilter(FilterField field, std::string_view text);
  std::size_t VisibleCount() const;

  void SetSelected(std::size_t i, bool selected);
  void SetHidden(std::size_t i, bool hidden);
  // The first selected row in list order, hidden or not.
  std::optional<std::size_t> FirstSelected() const;
  void SelectAllVisible();
  void SelectNone();
  // Deselects the rows that the filter hides (a click or key in the list
  // leaves selected only rows that the user can see).
  void DeselectHidden();
  // Removes every selected row, hidden ones included; returns how many went.
  std::size_t DeleteSelected();
  // Where row `row` will be once DeleteSelected has run: moved up past the
  // selected rows before it, or nothing when it is selected itself (or is no
  // row). The main list keeps its cursor and focused row there after a delete.
  std::optional<std::size_t> IndexAfterDelete(std::optional<std::size_t> row) const;
  // Where a row that was at `row` is once the rows at `removed` (ascending)
  // are gone; nothing when it was one of them.
  static std::optional<std::size_t> IndexAfterRemoval(std::optional<std::size_t> row,
                                                      std::span<const std::size_t> removed);

 private:
  void GrowRowsIfFull();
  void MoveRowsTo(std::size_t capacity);
  void WipeAllTexts() noexcept;
  // The lengths of a row's searchable texts in search_text_: servicio,
  // usuario, email, password, creado and comentarios, ASCII-upper-cased, back
  // to back, each row's right after the previous row's. One byte a length
  // keeps this small next to the rows; a text of kLongText bytes or more has
  // its length read from the row itself.
  struct SearchSpan {
    static constexpr uint8_t kLongText = 255;
    uint8_t length[6] = {};
  };

  // The vault stream reader fills rows where they lie, so that loading moves
  // no record around: it appends a blank row (its search copy empty), reads
  // the record into it, then has its search copy made.
  friend class StreamRowFiller;
  Row& AppendBlankRow();
  void ClearQuietly() noexcept;  // as Clear, telling no listener
  template <class Tell>
  void TellListeners(const Tell& tell) const {
    for (EntryListListener* listener : listeners_) tell(*listener);
  }
  // Makes the last row's search copy; if that fails the row is dropped.
  void IndexLastRow();
  void DropLastRow() noexcept;

  static SearchSpan SpanOf(const TData& d);
  static std::size_t SearchTotalOf(const TData& d);
  std::size_t SearchLength(std::size_t i, int k) const;
  std::size_t SearchTotal(std::size_t i) const;
  std::size_t SearchStart(std::size_t i) const;
  std::string_view SearchText() const;
  void MoveSearchText(std::size_t from, std::size_t to, std::size_t length);
  void CopySearchText(const TData& d, std::size_t at);
  void FilterOneField(int k, std::string_view needle);
  void FilterAllFields(std::string_view needle);
  bool FieldHoldsHit(std::size_t i, std::size_t field_begin, std::string_view all,
                     std::string_view needle, std::size_t& hit) const;

  std::vector<Row> rows_;
  std::vector<SearchSpan> spans_;  // one per row, same order
  // Every row's search copy in one buffer, in row order with no gaps, so that
  // a filter pass is one forward scan and allocates nothing. It holds
  // passwords, so it wipes itself, and bytes it stops using are wiped at once;
  // it grows without copying, so loading a vault never holds it twice.
  SecretPages search_text_;
  std::vector<EntryListListener*> listeners_;
};

}  // namespace pivra
