/*
 * Works out which entries of a file an import would add to a list. PreviewImport reads the file,
 * and DropEntriesAlreadyIn compacts the read vector in place: it finds candidate list rows by a
 * hash of the compared fields and confirms each one with SameEntry. The preview then owns what is
 * left. The texts of dropped or discarded entries are wiped.
 */
#include "interop/import_preview.h"

#include <functional>
#include <string_view>
#include <unordered_map>

#include "interop/entry_files.h"

namespace pivra::interop {
namespace {

// The fields that make two entries the same, by TextField index.
constexpr int kComparedFields[] = {1, 2, 3, 4, 6, 7, 8};

// A hash of the compared fields that copies none of them.
std::size_t HashOf(const TData& e) {
  // Entries that SameEntry calls equal give the same hash, because the same fields are mixed in
  // the same order. Unequal entries may still collide, and the lookup settles that by comparing.
  std::size_t h = 0;
  for (int k : kComparedFields) {
    h = h * 1000003 ^ std::hash<std::string_view>()(TextField(e, k));
  }
  return h;
}

}  // namespace

ImportPreview& ImportPreview::operator=(ImportPreview&& other) noexcept {
  if (this != &other) {
    // Wipes this preview's own entries before taking the other's. The self check keeps it from
    // wiping the entries it is about to keep.
    WipeEntries(to_add);
    format = other.format;
    found = other.found;
    already_there = other.already_there;
    to_add = std::move(other.to_add);
    left_behind = std::move(other.left_behind);
    warnings = std::move(other.warnings);
  }
  return *this;
}

bool SameEntry(const TData& a, const TData& b) {
  for (int k : kComparedFields) {
    if (TextField(a, k) != TextField(b, k)) return false;
  }
  return true;
}

std::size_t DropEntriesAlreadyIn(EntryVector& read, const EntryList& current,
                                 bool keep_duplicates) {
  if (keep_duplicates || read.empty() || current.empty()) return 0;
  std::unordered_multimap<std::size_t, std::size_t> rows;  // hash -> row of `current`
  rows.reserve(current.size());
  for (std::size_t i = 0; i < current.size(); ++i) rows.emplace(HashOf(current.entry(i)), i);
  auto already = [&](const TData& e) {
    auto [first, last] = rows.equal_range(HashOf(e));
    for (auto it = first; it != last; ++it) {
      if (SameEntry(current.entry(it->second), e)) return true;
    }
    return false;
  };
  // Compaction in place: with read=[A,B,C] and B in the list, B is wiped at k=1 and C moves into
  // slot 1. That leaves kept=2 and one entry dropped, and slot 2's moved-from remains are wiped
  // before the resize.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < read.size(); ++k) {
    if (already(read[k])) {
      WipeTexts(read[k]);
      continue;
    }
    if (kept != k) {
      WipeTexts(read[kept]);
      read[kept] = std::move(read[k]);
    }
    ++kept;
  }
  const std::size_t dropped = read.size() - kept;
  for (std::size_t k = kept; k < read.size(); ++k) WipeTexts(read[k]);
  read.resize(kept);
  return dropped;
}

ImportPreview PreviewImport(const std::string& path, std::optional<Format> format,
                            const EntryList& current, const std::string& today,
                            bool keep_duplicates) {
  ImportedEntries read = ReadEntries(path, format, today);
  ImportPreview preview;
  preview.format = read.format;
  preview.found = read.entries.size();
  preview.already_there = DropEntriesAlreadyIn(read.entries, current, keep_duplicates);
  preview.to_add = std::move(read.entries);
  preview.left_behind = std::move(read.counts);
  preview.warnings = std::move(read.warnings);
  return preview;
}

}  // namespace pivra::interop
