// The words of the Spanish lists, folded (see spanish_letters.h) and sorted,
// each with its rank: how many guesses an attacker trying the list in order
// needs to reach it, as for zxcvbn's own dictionaries. Sorted words sharing a
// prefix lie next to each other, so walking a password letter by letter is a
// walk down a trie without building one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

class SpanishDictionary {
 public:
  struct List {
    std::string_view text;  // one word a line
    // Lines in order of use: a word ranks as its line number. Otherwise every
    // word ranks as the size of the list: it is found by trying it whole.
    bool ranked = false;
  };

  // A word in several lists keeps its smallest rank; a line that does not
  // fold to letters is left out.
  explicit SpanishDictionary(const std::vector<List>& lists);

  // The words one a line, in order, each followed by a space and its rank:
  // made once at build time, so that the program reads its lists without
  // folding and sorting them again.
  std::string Index() const;
  // The dictionary whose Index() `index` is. Throws std::invalid_argument
  // when a line is not a word and a rank, or the words are out of order.
  static SpanishDictionary FromIndex(std::string_view index);

  // The words sharing a prefix: a run of the sorted words.
  struct Range {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    bool empty() const { return begin == end; }
  };
  Range All() const { return {0, static_cast<std::uint32_t>(words_.size())}; }
  // Those words of `range`, which share their first `depth` letters, whose
  // next letter is `letter`.
  Range Narrow(Range range, std::size_t depth, char letter) const;
  // The rank of the word made of exactly the `length` letters that the words
  // of `range` share; 0 when there is no such word.
  std::uint32_t RankOf(Range range, std::size_t length) const;

  std::size_t size() const { return words_.size(); }
  // Letters of the longest word.
  std::size_t longest() const { return longest_; }

 private:
  struct Word {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t rank;
  };

  SpanishDictionary() = default;
  void Add(std::string_view word, std::uint32_t rank);
  // Fills the tables of the one- and two-letter prefixes, once every word is in.
  void IndexPrefixes();
  // Narrow() by binary search.
  Range Search(Range range, std::size_t depth, char letter) const;

  std::string letters_;  // every word, back to back
  std::vector<Word> words_;
  std::size_t longest_ = 0;
  // Every walk starts with the same two steps: the words by first letter, and
  // by first two letters, looked up rather than searched.
  std::vector<Range> first_;   // 26
  std::vector<Range> second_;  // 26 × 26
};

}  // namespace pivra
