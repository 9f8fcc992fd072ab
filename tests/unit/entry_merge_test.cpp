// The merge of two lists from a common base: a table of the cases people
// meet (an entry added, deleted, edited on one side or both, duplicates), and
// random edits on both sides checked against what must always hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "vault/entry_merge.h"

namespace pivra {
namespace {

// An entry written as "service/user:password".
TData Entry(const std::string& text) {
  TData e;
  const std::size_t slash = text.find('/');
  const std::size_t colon = text.find(':');
  e.servicio = text.substr(0, slash);
  e.usuario = text.substr(slash + 1, colon - slash - 1);
  e.password = text.substr(colon + 1);
  e.creado = "14/12/2026";
  e.imagen = 30;
  return e;
}

std::string Text(const TData& e) {
  return e.servicio + "/" + e.usuario + ":" + e.password;
}

EntryList ListOf(const std::vector<std::string>& texts) {
  EntryList list;
  for (const std::string& t : texts) list.Append(Entry(t));
  return list;
}

std::vector<std::string> TextsOf(const EntryList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(Text(list.entry(i)));
  return out;
}

EntryDigester Digester() {
  return EntryDigester(SecretBytes(16, 7));
}

struct MergeCase {
  const char* name;
  std::vector<std::string> base, ours, theirs, merged;
  std::size_t came, removed;
  std::vector<std::size_t> two_versions;
};

TEST(MergeEntries, EachCaseGivesTheListAPersonExpects) {
  const std::string a = "Gmail/ana:uno", b = "Banco/ana:dos", c = "Wifi/:tres";
  const std::string a1 = "Gmail/ana:uno-nuevo", a2 = "Gmail/ana:uno-otro";
  const MergeCase cases[] = {
      {"added on both sides, the same", {}, {a}, {a}, {a}, 0, 0, {}},
      {"added on both sides, different", {b}, {b, a}, {b, c}, {b, a, c}, 1, 0, {}},
      {"deleted here, untouched there", {a, b}, {a}, {a, b}, {a}, 0, 0, {}},
      {"untouched here, deleted there", {a, b}, {a, b}, {a}, {a}, 0, 1, {}},
      {"deleted here, edited there", {a, b}, {b}, {a1, b}, {b, a1}, 1, 0, {}},
      {"edited here, deleted there", {a, b}, {a1, b}, {b}, {a1, b}, 0, 0, {}},
      {"edited on both sides", {a, b}, {a1, b}, {b, a2}, {a1, b, a2}, 1, 0, {0, 2}},
      {"a copy added here, one removed there", {a, a}, {a, a, a}, {a}, {a, a}, 0, 1, {}},
      {"a copy removed here, one added there", {a, a}, {a}, {a, a, a}, {a, a}, 1, 0, {}},
      {"both emptied", {a, b}, {}, {}, {}, 0, 0, {}},
      {"nothing here yet", {}, {}, {a, b}, {a, b}, 2, 0, {}},
      {"no common base: only what is missing comes", {}, {a, b}, {b, c}, {a, b, c}, 1, 0, {}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EntryList ours = ListOf(c.ours);
    const std::vector<EntryDigest> base = Digester().Of(ListOf(c.base));
    const MergeOutcome outcome = MergeEntries(base, ours, ListOf(c.theirs), Digester());
    EXPECT_EQ(TextsOf(ours), c.merged);
    EXPECT_EQ(outcome.came_from_theirs, c.came);
    EXPECT_EQ(outcome.removed_there, c.removed);
    EXPECT_EQ(outcome.two_versions, c.two_versions);
  }
}

// A row hidden by the filter or selected when the list is stored keeps its
// flags; rows that come from the other side are shown and not selected.
TEST(MergeEntries, OurRowsKeepTheirFlags) {
  EntryList ours = ListOf({"Gmail/ana:uno", "Banco/ana:dos"});
  ours.SetHidden(0, true);
  ours.SetSelected(1, true);
  EntryList theirs = ListOf({"Gmail/ana:uno", "Banco/ana:dos", "Wifi/:tres"});
  theirs.SetHidden(2, true);
  theirs.SetSelected(2, true);
  const std::vector<EntryDigest> base = Digester().Of(ListOf({"Gmail/ana:uno", "Banco/ana:dos"}));
  MergeEntries(base, ours, theirs, Digester());
  ASSERT_EQ(ours.size(), 3u);
  EXPECT_TRUE(ours.row(0).hidden);
  EXPECT_TRUE(ours.row(1).selected);
  EXPECT_FALSE(ours.row(2).hidden);
  EXPECT_FALSE(ours.row(2).selected);
}

// The layout and the function, from tools/make_entry_digest_vector.py
// (PyNaCl's SipHash-128 over the entry laid out by hand).
TEST(EntryDigester, MatchesTheIndependentVector) {
  SecretBytes key(16);
  for (int i = 0; i < 16; ++i) key[i] = static_cast<unsigned char>(i);
  TData e;
  e.servicio = "Gmail";
  e.usuario = "ana";
  e.email = "ana@example.com";
  e.password = "contraseña";
  e.creado = "14/12/2026";
  e.comentarios = "línea 1\nlínea 2";
  e.imagen = 2;
  const EntryDigest d = EntryDigester(std::move(key)).Of(e);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : d) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 15]);
  }
  EXPECT_EQ(hex, "5e01ef7298d823fe0de66915076719cf");
}

TEST(EntryDigester, EveryFieldCountsAndFieldsDoNotRunTogether) {
  const EntryDigester digester = Digester();
  TData e = Entry("Gmail/ana:uno");
  const EntryDigest d = digester.Of(e);
  for (int k = 0; k < kTextFieldCount; ++k) {
    TData changed = e;
    TextField(changed, k) += "x";
    EXPECT_NE(digester.Of(changed), d) << k;
  }
  TData other_icon = e;
  other_icon.imagen = 2;
  EXPECT_NE(digester.Of(other_icon), d);
  TData moved = e;  // "Gmail" + "ana" against "Gmai" + "lana"
  moved.servicio = "Gmai";
  moved.usuario = "lana";
  EXPECT_NE(digester.Of(moved), d);
  EXPECT_NE(EntryDigester(SecretBytes(16, 8)).Of(e), d);  // another key
}

// Random edits on two sides of one base: whatever either side added is
// there, and when one side left the base as it was the result is the other
// side's list.
TEST(MergeEntries, RandomEditsOnBothSidesLoseNoAdditionAndKeepOneSidedDeletions) {
  std::mt19937 random(20261214);
  int next_value = 0;
  auto fresh = [&] { return "Sitio" + std::to_string(next_value++) + "/u:p"; };
  auto edit = [&](std::vector<std::string> list) {
    const int edits = static_cast<int>(random() % 6);
    for (int i = 0; i < edits; ++i) {
      const unsigned kind = random() % 4;
      if (kind == 0 || list.empty()) {
        list.push_back(fresh());
      } else if (kind == 1) {
        list.erase(list.begin() + static_cast<long>(random() % list.size()));
      } else if (kind == 2) {
        list[random() % list.size()] = fresh();  // an edit: a new value
      } else {
        list.push_back(list[random() % list.size()]);  // a duplicate
      }
    }
    return list;
  };
  auto count = [](const std::vector<std::string>& list, const std::string& v) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), v));
  };
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> base;
    for (int i = static_cast<int>(random() % 6); i > 0; --i) {
      base.push_back(random() % 3 == 0 && !base.empty() ? base[0] : fresh());
    }
    const std::vector<std::string> ours = random() % 4 == 0 ? base : edit(base);
    const std::vector<std::string> theirs = random() % 4 == 0 ? base : edit(base);
    EntryList merged = ListOf(ours);
    MergeEntries(Digester().Of(ListOf(base)), merged, ListOf(theirs), Digester());
    const std::vector<std::string> result = TextsOf(merged);
    SCOPED_TRACE(round);
    for (const std::vector<std::string>* side : {&ours, &theirs}) {
      for (const std::string& v : *side) {
        if (count(base, v) == 0) {
          EXPECT_GE(count(result, v), count(*side, v)) << v;
        }
      }
    }
    auto sorted = [](std::vector<std::string> v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    if (theirs == base) {
      EXPECT_EQ(sorted(result), sorted(ours));
    }
    if (ours == base) {
      EXPECT_EQ(sorted(result), sorted(theirs));
    }
  }
}

}  // namespace
}  // namespace pivra
