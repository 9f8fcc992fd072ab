#include "vault/entry_list.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace pivra {
namespace {

TData Entry(std::string servicio, std::string usuario, std::string email, std::string password,
            std::string creado, std::string comentarios, std::string pregunta = "",
            std::string respuesta = "", std::string columna0 = "") {
  TData d;
  d.columna0 = std::move(columna0);
  d.servicio = std::move(servicio);
  d.usuario = std::move(usuario);
  d.email = std::move(email);
  d.password = std::move(password);
  d.creado = std::move(creado);
  d.comentarios = std::move(comentarios);
  d.pregunta = std::move(pregunta);
  d.respuesta = std::move(respuesta);
  return d;
}

// Five rows chosen so that each filter case below tells a right matcher from
// a plausible wrong one.
EntryList Fixture() {
  EntryList list;
  list.Append(
      Entry("Gmail", "pepe", "pepe@correo.es", "Secreto1", "05/03/2024", "cuenta\nprincipal"));
  // Its only a's are in pregunta, respuesta and columna0, which are never searched.
  list.Append(Entry("Twitter", "zorro", "", "xyz", "17/11/2023", "", "¿mascota?", "gato", "AA"));
  list.Append(Entry("Café Ñandú", "", "", "ÁRBOL", "01/01/2024", "2023 fue bueno"));
  list.Append(Entry("[x]", "@home", "", "", "", ""));
  list.Append(Entry("", "", "", "", "", ""));
  return list;
}

std::vector<std::size_t> Visible(const EntryList& list) {
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!list.row(i).hidden) shown.push_back(i);
  return shown;
}

TEST(EntryListFilter, ShowsTheRowsWhoseChosenFieldsHoldTheText) {
  using V = std::vector<std::size_t>;
  struct Case {
    FilterField field;
    std::string text;
    V shown;
  };
  const Case cases[] = {
      // One letter, either case, anywhere in the six searched fields.
      {FilterField::kTodo, "a", {0, 2}},
      {FilterField::kTodo, "A", {0, 2}},
      // Never searched: columna0, pregunta, respuesta.
      {FilterField::kTodo, "AA", {}},
      {FilterField::kTodo, "gato", {}},
      {FilterField::kTodo, "mascota", {}},
      // A year: in creado only, or anywhere.
      {FilterField::kCreado, "2024", {0, 2}},
      {FilterField::kCreado, "2023", {1}},
      {FilterField::kTodo, "2023", {1, 2}},
      // Passwords are searched although their column is hidden.
      {FilterField::kPasswords, "creto", {0}},
      {FilterField::kPasswords, "SECRETO1", {0}},
      {FilterField::kServicio, "xyz", {}},
      {FilterField::kPasswords, "xyz", {1}},
      // Start, middle and end of a field; line breaks are plain bytes.
      {FilterField::kUsuario, "pe", {0}},
      {FilterField::kEmail, "CORREO", {0}},
      {FilterField::kEmail, ".es", {0}},
      {FilterField::kNotas, "CUENTA\nPRIN", {0}},
      {FilterField::kNotas, "bueno", {2}},
      {FilterField::kServicio, "twitter", {1}},
      // Only a to z change case: accented capitals do not find small forms.
      {FilterField::kServicio, "CAFÉ", {}},
      {FilterField::kServicio, "café", {2}},
      {FilterField::kServicio, "CAFé ÑANDú", {2}},
      {FilterField::kServicio, "CAFé ñANDú", {}},
      {FilterField::kServicio, "ñandÚ", {}},
      {FilterField::kPasswords, "árbol", {}},
      {FilterField::kPasswords, "Árbol", {2}},
      // Other ASCII bytes are not folded: { is not [, ` is not @.
      {FilterField::kServicio, "{X}", {}},
      {FilterField::kServicio, "[X]", {3}},
      {FilterField::kUsuario, "`HOME", {}},
      {FilterField::kUsuario, "@Home", {3}},
      // A match may not run from one field into the next.
      {FilterField::kTodo, "GMAILPEPE", {}},
      {FilterField::kTodo, "ilpe", {}},
      {FilterField::kTodo,
       "ES"
       "SECRETO",
       {}},
      {FilterField::kTodo, "pepe@correo.es", {0}},
      // Longer than any field.
      {FilterField::kTodo, "cuenta\nprincipal y mas", {}},
      // Empty text shows everything, whatever the field.
      {FilterField::kEmail, "", {0, 1, 2, 3, 4}},
  };
  EntryList list = Fixture();
  for (const Case& c : cases) {
    // Start from a different state each time: every row is looked at again.
    list.ApplyFilter(FilterField::kTodo, "no row has this");
    list.ApplyFilter(c.field, c.text);
    EXPECT_EQ(Visible(list), c.shown) << static_cast<int>(c.field) << " '" << c.text << "'";
  }
}

// Many short rows over a tiny alphabet give hits everywhere, across field
// borders, in empty fields and between rows; now and then a text runs to
// about 255 bytes, where the list stops keeping its length itself. After
// edits and deletes, the plain per-field search of the reference must agree
// with the list on every row.
TEST(EntryListFilter, AgreesWithAPlainSearchOnRandomRows) {
  std::mt19937 random(12345);
  const std::string alphabet[] = {"a", "A", "b", "B", "\xC3\xA9", "\xC3\x89", "\n"};
  auto text = [&](int max_pieces) {
    std::string s;
    for (int n = static_cast<int>(random() % (max_pieces + 1)); n > 0; --n)
      s += alphabet[random() % std::size(alphabet)];
    if (random() % 12 == 0) {
      const std::size_t target = 250 + random() % 10;
      while (s.size() < target) s += alphabet[random() % std::size(alphabet)];
    }
    return s;
  };
  auto upper = [](std::string s) {
    for (char& c : s)
      if ('a' <= c && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  };
  EntryList list;
  std::vector<TData> rows;
  for (int i = 0; i < 400; ++i) {
    rows.push_back(
        Entry(text(3), text(3), text(2), text(3), text(1), text(4), text(3), text(3), text(3)));
    list.Append(rows.back());
  }
  for (int i = 0; i < 400; i += 7) {  // some edits, so rows move inside the search copy
    rows[i] = Entry(text(5), text(1), "", text(2), "", text(6));
    list.SetEntry(i, rows[i]);
  }
  for (int i = 399; i >= 0; --i) {  // and some deletes
    if (i % 11 != 3) continue;
    list.SetSelected(static_cast<std::size_t>(i), true);
    rows.erase(rows.begin() + i);
  }
  list.DeleteSelected();
  ASSERT_EQ(list.size(), rows.size());
  for (int round = 0; round < 300; ++round) {
    const std::string needle = text(3);
    if (needle.empty()) continue;
    const int choice = static_cast<int>(random() % 7);
    list.ApplyFilter(static_cast<FilterField>(choice), needle);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      bool found = false;
      for (int k = 1; k <= 6; ++k)
        if (choice == 0 || choice == k)
          found = found || upper(TextField(rows[i], k)).find(upper(needle)) != std::string::npos;
      ASSERT_EQ(list.row(i).hidden, !found) << "row " << i << " choice " << choice;
    }
  }
}

// Every byte value, in runs long enough for the copy's eight-at-a-time path
// and a byte more: a run matches the same run of any byte that has its ASCII
// capital, and nothing else (accented and other non-ASCII bytes stay exact).
TEST(EntryListFilter, OnlyAsciiLettersMatchTheirOtherCase) {
  auto upper = [](int b) { return 'a' <= b && b <= 'z' ? b - 32 : b; };
  EntryList list;
  for (int b = 0; b < 256; ++b)
    list.Append(Entry(std::string(9, static_cast<char>(b)), "", "", "", "", ""));
  for (int c = 0; c < 256; ++c) {
    list.ApplyFilter(FilterField::kServicio, std::string(9, static_cast<char>(c)));
    std::vector<std::size_t> expected;
    for (int b = 0; b < 256; ++b)
      if (upper(b) == upper(c)) expected.push_back(static_cast<std::size_t>(b));
    ASSERT_EQ(Visible(list), expected) << "byte " << c;
  }
}

TEST(EntryListFilter, LeavesSelectionCountAndOrderAlone) {
  EntryList list = Fixture();
  list.SetSelected(1, true);
  list.SetSelected(3, true);
  const std::string first_servicio = list.entry(0).servicio;

  list.ApplyFilter(FilterField::kTodo, "a");
  EXPECT_EQ(Visible(list), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(list.CountText(), "5");
  EXPECT_EQ(list.VisibleCount(), 2u);
  EXPECT_TRUE(list.row(1).selected);
  EXPECT_TRUE(list.row(3).selected);
  EXPECT_FALSE(list.row(0).selected);
  EXPECT_EQ(list.entry(0).servicio, first_servicio);

  list.ShowAllRows();
  EXPECT_EQ(list.VisibleCount(), 5u);
  EXPECT_TRUE(list.row(1).selected);
}

TEST(EntryListFilter, TenRowsSevenHiddenStillCountsTen) {
  EntryList list;
  for (int i = 0; i < 10; ++i) list.Append(Entry(i < 3 ? "Banco" : "Wifi", "", "", "", "", ""));
  list.ApplyFilter(FilterField::kServicio, "banco");
  EXPECT_EQ(list.VisibleCount(), 3u);
  EXPECT_EQ(list.CountText(), "10");
  EXPECT_EQ(EntryList{}.CountText(), "0");
}

TEST(EntryListFilter, AnUnknownChoiceIsRefusedWithoutChangingRows) {
  EntryList list = Fixture();
  list.SetHidden(2, true);
  EXPECT_THROW(list.ApplyFilter(static_cast<FilterField>(7), "a"), std::invalid_argument);
  EXPECT_THROW(list.ApplyFilter(static_cast<FilterField>(-1), ""), std::invalid_argument);
  EXPECT_EQ(Visible(list), (std::vector<std::size_t>{0, 1, 3, 4}));
}

TEST(EntryListFilter, RowsAddedLaterShowUntilTheFilterRunsAgain) {
  EntryList list = Fixture();
  list.ApplyFilter(FilterField::kServicio, "gmail");
  const std::size_t added = list.Append(Entry("Yahoo", "", "", "", "", ""));
  EXPECT_FALSE(list.row(added).hidden);
  list.ApplyFilter(FilterField::kServicio, "gmail");
  EXPECT_TRUE(list.row(added).hidden);
  list.ApplyFilter(FilterField::kServicio, "yahoo");
  EXPECT_EQ(Visible(list), (std::vector<std::size_t>{added}));
}

// The search copy must follow every edit and delete, including after many
// edits have made the list rebuild it.
TEST(EntryListFilter, EditedAndDeletedRowsAreSearchedByWhatTheyHoldNow) {
  EntryList list;
  constexpr int kRows = 200;
  for (int i = 0; i < kRows; ++i)
    list.Append(
        Entry("servicio " + std::to_string(i), "", "", "clave" + std::to_string(i), "", ""));
  for (int round = 0; round < 5; ++round)
    for (int i = 0; i < kRows; i += 2)
      list.SetEntry(i, Entry("editado " + std::to_string(round), "", "",
                             "nueva" + std::to_string(i), "", ""));

  list.ApplyFilter(FilterField::kServicio, "servicio");
  EXPECT_EQ(list.VisibleCount(), std::size_t{kRows / 2});
  list.ApplyFilter(FilterField::kServicio, "EDITADO 4");
  EXPECT_EQ(list.VisibleCount(), std::size_t{kRows / 2});
  list.ApplyFilter(FilterField::kServicio, "EDITADO 3");
  EXPECT_EQ(list.VisibleCount(), 0u);
  list.ApplyFilter(FilterField::kPasswords, "nueva10");  // nueva10, nueva100 ... nueva108
  EXPECT_EQ(Visible(list), (std::vector<std::size_t>{10, 100, 102, 104, 106, 108}));

  for (int i = 0; i < kRows; ++i) list.SetSelected(i, i % 4 != 3);  // keep 3, 7, 11 ...
  list.DeleteSelected();
  ASSERT_EQ(list.size(), std::size_t{kRows / 4});
  list.ApplyFilter(FilterField::kPasswords, "CLAVE1");  // clave11, 15, 19, 111, 115 ...
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list.entry(i).password.rfind("clave1", 0) == 0) expected.push_back(i);
  EXPECT_EQ(expected.size(), 28u);  // clave11, 15, 19 and the 25 of 103, 107 ... 199
  EXPECT_EQ(Visible(list), expected);
}

TEST(EntryListSelection, FirstSelectedIsInListOrderHiddenOrNot) {
  EntryList list = Fixture();
  EXPECT_EQ(list.FirstSelected(), std::nullopt);
  list.SetSelected(3, true);
  list.SetSelected(1, true);
  list.ApplyFilter(FilterField::kServicio, "gmail");  // hides rows 1 and 3
  EXPECT_EQ(list.FirstSelected(), std::optional<std::size_t>{1});
}

TEST(EntryListSelection, SelectAllTakesVisibleRowsDeselectHiddenTheOthersSelectNoneAll) {
  EntryList list = Fixture();
  list.SetSelected(1, true);                  // will be hidden and selected
  list.ApplyFilter(FilterField::kTodo, "a");  // shows 0 and 2
  const auto selected = [&list] {
    std::vector<bool> flags;
    for (std::size_t i = 0; i < list.size(); ++i) flags.push_back(list.row(i).selected);
    return flags;
  };
  list.SelectAllVisible();
  EXPECT_EQ(selected(), (std::vector<bool>{true, true, true, false, false}));

  list.DeselectHidden();
  EXPECT_EQ(selected(), (std::vector<bool>{true, false, true, false, false}));

  list.SelectNone();
  EXPECT_EQ(list.FirstSelected(), std::nullopt);
}

TEST(EntryListDelete, RemovesSelectedRowsHiddenOnesIncludedAndKeepsOrder) {
  EntryList list;
  for (int i = 0; i < 10; ++i) list.Append(Entry("s" + std::to_string(i), "", "", "", "", ""));
  list.SetSelected(1, true);
  list.SetSelected(4, true);
  list.SetSelected(7, true);
  list.ApplyFilter(FilterField::kServicio, "s7");  // row 7 shown, 1 and 4 hidden
  EXPECT_EQ(list.DeleteSelected(), 3u);
  EXPECT_EQ(list.CountText(), "7");
  std::vector<std::string> left;
  for (std::size_t i = 0; i < list.size(); ++i) left.push_back(list.entry(i).servicio);
  EXPECT_EQ(left, (std::vector<std::string>{"s0", "s2", "s3", "s5", "s6", "s8", "s9"}));
  EXPECT_EQ(list.FirstSelected(), std::nullopt);
  EXPECT_EQ(list.DeleteSelected(), 0u);
}

TEST(EntryListDelete, IndexAfterDeleteIsWhereTheRowLands) {
  EntryList list;
  for (int i = 0; i < 7; ++i) list.Append(Entry("s" + std::to_string(i), "", "", "", "", ""));
  for (std::size_t i : {1u, 3u, 4u}) list.SetSelected(i, true);
  list.ApplyFilter(FilterField::kServicio, "s4");  // a hidden selected row still goes
  struct Case {
    std::optional<std::size_t> row;
    std::optional<std::size_t> after;
  };
  const Case cases[] = {
      {0, 0},
      {1, std::nullopt},
      {2, 1},
      {3, std::nullopt},
      {4, std::nullopt},
      {5, 2},
      {6, 3},
      {7, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list.IndexAfterDelete(c.row), c.after) << c.row.value_or(99);
  }
  // The rows named "s0", "s2", "s5", "s6" are where the cases said they would be.
  list.DeleteSelected();
  for (const Case& c : cases) {
    if (c.after) {
      EXPECT_EQ(list.entry(*c.after).servicio, "s" + std::to_string(*c.row));
    }
  }
}

TEST(EntryListDelete, HalfOfAHundredThousandRowsGoInOnePass) {
  EntryList list;
  constexpr std::size_t kRows = 100000;
  list.Reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i) {
    TData d;
    d.servicio = "servicio" + std::to_string(i);
    d.imagen = static_cast<int32_t>(i);
    list.Append(std::move(d), {}, i % 2 == 0);
  }
  EXPECT_EQ(list.DeleteSelected(), kRows / 2);
  ASSERT_EQ(list.size(), kRows / 2);
  for (std::size_t i = 0; i < list.size(); ++i)
    ASSERT_EQ(list.entry(i).imagen, static_cast<int32_t>(2 * i + 1));
  list.ApplyFilter(FilterField::kServicio, "SERVICIO9999");  // 9999 and 99991 ... 99999 odd
  EXPECT_EQ(list.VisibleCount(), 6u);
}

TEST(EntryList, RowsKeepTheirFlagsAndLayoutAcrossEdits) {
  EntryList list;
  const RowLayout layout{44, 7, 1, 2};
  list.Append(Entry("a", "", "", "", "", ""), layout, true, true);
  list.SetEntry(0, Entry("b", "", "", "", "", ""));
  EXPECT_EQ(list.entry(0).servicio, "b");
  EXPECT_TRUE(list.row(0).selected);
  EXPECT_TRUE(list.row(0).hidden);
  EXPECT_EQ(list.row(0).layout, layout);
  EXPECT_THROW(list.SetEntry(1, TData{}), std::out_of_range);
  list.Clear();
  EXPECT_TRUE(list.empty());
  list.ApplyFilter(FilterField::kTodo, "b");
  EXPECT_EQ(list.VisibleCount(), 0u);
}

TEST(TData, TextFieldsFollowTheColumnOrder) {
  const TData d = Entry("servicio", "usuario", "email", "password", "creado", "comentarios",
                        "pregunta", "respuesta", "columna0");
  const char* names[] = {"columna0", "servicio",    "usuario",  "email",    "password",
                         "creado",   "comentarios", "pregunta", "respuesta"};
  for (int k = 0; k < kTextFieldCount; ++k) EXPECT_EQ(TextField(d, k), names[k]) << k;
  TData e;
  TextField(e, 8) = "r";
  EXPECT_EQ(e.respuesta, "r");
  EXPECT_THROW(TextField(d, 9), std::out_of_range);
  EXPECT_THROW(TextField(e, -1), std::out_of_range);
}

}  // namespace
}  // namespace pivra
