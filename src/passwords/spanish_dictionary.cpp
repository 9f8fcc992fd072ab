/*
 * Builds a sorted, ranked word table from raw lists or from a prebuilt index, then answers prefix
 * queries on it. Every word's letters sit back to back in letters_, with words_ holding offset,
 * length and rank; both builders call Add in ascending order and then IndexPrefixes. Narrow then
 * answers one- and two-letter prefixes from tables and deeper ones by Search's binary search, and
 * RankOf relies on the sort placing a word just before the longer words it begins.
 */
#include "passwords/spanish_dictionary.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "passwords/spanish_letters.h"

namespace pivra {
namespace {

// Splits on '\n', drops one trailing '\r' and skips empty lines, so ranks count only non-empty
// lines.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace

SpanishDictionary::SpanishDictionary(const std::vector<List>& lists) {
  std::vector<std::pair<std::string, std::uint32_t>> ranked;
  for (const List& list : lists) {
    const std::vector<std::string_view> lines = Lines(list.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string folded = FoldWord(lines[i]);
      if (folded.empty()) continue;
      // From a ranked list, the word on its third non-empty line ranks 3; from an unranked list of
      // 5000 lines, every word ranks 5000.
      ranked.emplace_back(std::move(folded),
                          static_cast<std::uint32_t>(list.ranked ? i + 1 : lines.size()));
    }
  }
  std::sort(ranked.begin(), ranked.end());  // equal words: the smallest rank first
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    // After sorting, the first of equal words has the smallest rank; the rest are skipped, so
    // words_ holds each word once.
    if (i > 0 && ranked[i - 1].first == ranked[i].first) continue;
    Add(ranked[i].first, ranked[i].second);
  }
  IndexPrefixes();
}

void SpanishDictionary::Add(std::string_view word, std::uint32_t rank) {
  words_.push_back(
      {static_cast<std::uint32_t>(letters_.size()), static_cast<std::uint32_t>(word.size()), rank});
  letters_ += word;
  longest_ = std::max(longest_, word.size());
}

std::string SpanishDictionary::Index() const {
  std::string out;
  for (const Word& word : words_) {
    out.append(letters_, word.offset, word.length);
    out += ' ';
    out += std::to_string(word.rank);
    out += '\n';
  }
  return out;
}

SpanishDictionary SpanishDictionary::FromIndex(std::string_view index) {
  SpanishDictionary dictionary;
  dictionary.words_.reserve(static_cast<std::size_t>(std::count(index.begin(), index.end(), '\n')));
  dictionary.letters_.reserve(index.size());
  std::string_view previous;
  while (!index.empty()) {
    const std::size_t end = std::min(index.find('\n'), index.size());
    const std::string_view line = index.substr(0, end);
    index.remove_prefix(std::min(end + 1, index.size()));
    const std::size_t space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    std::uint32_t rank = 0;
    const char* last = line.data() + line.size();
    const bool read = space != std::string_view::npos &&
                      std::from_chars(line.data() + space + 1, last, rank).ptr == last;
    const bool letters =
        std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    // Words must be strictly ascending, which also rejects repeats, and the rank must fill the
    // rest of the line.
    if (!read || rank == 0 || word.empty() || !letters || word <= previous) {
      throw std::invalid_argument("índice de palabras dañado");
    }
    dictionary.Add(word, rank);
    previous = word;
  }
  dictionary.IndexPrefixes();
  return dictionary;
}

void SpanishDictionary::IndexPrefixes() {
  first_.clear();
  second_.clear();
  // Twenty-six first-letter ranges, then for each its 26 two-letter ranges in second_, at first *
  // 26 + second.
  for (char a = 'a'; a <= 'z'; ++a) {
    first_.push_back(Search(All(), 0, a));
    for (char b = 'a'; b <= 'z'; ++b) second_.push_back(Search(first_.back(), 1, b));
  }
}

SpanishDictionary::Range SpanishDictionary::Narrow(Range range, std::size_t depth,
                                                   char letter) const {
  const auto same = [](Range x, Range y) { return x.begin == y.begin && x.end == y.end; };
  // The tables apply only to a range they were built for: All() at depth 0, or the exact
  // first-letter range at depth 1, whose letter is read from its first word; anything else, and a
  // letter outside a-z, is searched.
  if (letter >= 'a' && letter <= 'z' && !first_.empty()) {
    const int next = letter - 'a';
    if (depth == 0 && same(range, All())) return first_[next];
    if (depth == 1 && !range.empty()) {
      const int first = letters_[words_[range.begin].offset] - 'a';
      if (same(range, first_[first])) return second_[first * 26 + next];
    }
  }
  return Search(range, depth, letter);
}

SpanishDictionary::Range SpanishDictionary::Search(Range range, std::size_t depth,
                                                   char letter) const {
  // Within the range the word equal to the shared prefix comes first, then the
  // longer words by their next letter: both tests below split it in two.
  const auto first = words_.begin() + range.begin;
  const auto last = words_.begin() + range.end;
  // Words no longer than the prefix sort first; at depth 2 in the range of "ca", letter 's' puts
  // begin at the first "cas..." word and end just past the last.
  const auto before = [&](const Word& word, bool or_equal) {
    if (word.length <= depth) return true;
    const char next = letters_[word.offset + depth];
    return next < letter || (or_equal && next == letter);
  };
  const auto begin =
      std::partition_point(first, last, [&](const Word& w) { return before(w, false); });
  const auto end =
      std::partition_point(begin, last, [&](const Word& w) { return before(w, true); });
  return {static_cast<std::uint32_t>(begin - words_.begin()),
          static_cast<std::uint32_t>(end - words_.begin())};
}

std::uint32_t SpanishDictionary::RankOf(Range range, std::size_t length) const {
  // The exact word, if present, is the range's first word, since it sorts before its longer
  // extensions.
  if (range.empty() || words_[range.begin].length != length) return 0;
  return words_[range.begin].rank;
}

}  // namespace pivra
