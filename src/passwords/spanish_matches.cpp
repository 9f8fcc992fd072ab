#include "passwords/spanish_matches.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/secret.h"
#include "passwords/spanish_letters.h"
#include "passwords/spanish_lists.h"

namespace pivra {
namespace {

// zxcvbn's l33t table: the letters each character may stand for.
std::string_view LeetLetters(char c) {
  switch (c) {
    case '4':
    case '@':
      return "a";
    case '8':
      return "b";
    case '(':
    case '{':
    case '[':
    case '<':
      return "c";
    case '3':
      return "e";
    case '6':
    case '9':
      return "g";
    case '1':
    case '|':
      return "il";
    case '!':
      return "i";
    case '7':
      return "lt";
    case '0':
      return "o";
    case '$':
    case '5':
      return "s";
    case '+':
      return "t";
    case '%':
      return "x";
    case '2':
      return "z";
    default:
      return {};
  }
}

// One character of the word being read: the letter it counts as, and how it
// was written.
struct Step {
  char letter;
  char leet;  // the stand-in typed for `letter`, or 0 when the letter itself was
  bool upper;
};

// Sum over i = 1..min(a, b) of C(a + b, i): zxcvbn's count of the ways of
// placing up to min(a, b) marked characters among a + b.
double WaysToMark(int a, int b) {
  const int n = a + b;
  double sum = 0;
  double choose = 1;  // C(n, i)
  for (int i = 1; i <= std::min(a, b); ++i) {
    choose = choose * (n - i + 1) / i;
    sum += choose;
  }
  return sum;
}

// zxcvbn's capitalisation variations: none for all small letters; twice as
// many for a first or last capital only, or all capitals; otherwise every way
// of placing the capitals.
double CaseVariations(const std::vector<Step>& word) {
  int upper = 0;
  int lower = 0;
  for (const Step& step : word) {
    if (step.leet != 0) continue;
    ++(step.upper ? upper : lower);
  }
  if (upper == 0) return 1;
  if (lower == 0) return 2;
  if (upper == 1 && (word.front().upper || word.back().upper)) return 2;
  return WaysToMark(upper, lower);
}

// zxcvbn's l33t variations: for each stand-in used, the ways of mixing it with
// the letter it replaces written plainly (twice as many when only one of them
// shows).
double LeetVariations(const std::vector<Step>& word) {
  double variations = 1;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const Step& step = word[i];
    if (step.leet == 0) continue;
    bool counted = false;
    int subbed = 0;
    int plain = 0;
    for (std::size_t j = 0; j < word.size(); ++j) {
      if (word[j].letter != step.letter) continue;
      if (word[j].leet == step.leet) {
        if (j < i) counted = true;  // this stand-in was weighed already
        ++subbed;
      } else if (word[j].leet == 0) {
        ++plain;
      }
    }
    if (counted) continue;
    variations *= plain == 0 ? 2 : WaysToMark(subbed, plain);
  }
  return variations;
}

class Walker {
 public:
  Walker(std::string_view password, const SpanishDictionary& dictionary)
      : password_(password), dictionary_(dictionary) {
    word_.reserve(dictionary.longest());
  }
  // The letters read are pieces of the password: wiped, as every copy of it.
  ~Walker() { Wipe(word_.data(), word_.capacity() * sizeof(Step)); }
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  std::vector<WordMatch> FindAll() {
    for (std::size_t begin = 0; begin < password_.size(); ++begin) {
      const auto byte = static_cast<unsigned char>(password_[begin]);
      if (byte >= 0x80 && byte < 0xC0) continue;  // inside a character
      begin_ = begin;
      Walk(begin, dictionary_.All());
    }
    return std::move(found_);
  }

 private:
  // Reads on from byte `pos`, the words of `range` sharing the letters read.
  void Walk(std::size_t pos, SpanishDictionary::Range range) {
    if (pos >= password_.size() || word_.size() >= dictionary_.longest()) return;
    const FoldedLetter folded = FoldLetterAt(password_, pos);
    if (folded.letter != 0) {
      Extend(pos + folded.size, range, {folded.letter, 0, folded.upper});
    }
    const char typed = password_[pos];
    for (char letter : LeetLetters(typed)) Extend(pos + 1, range, {letter, typed, false});
  }

  void Extend(std::size_t next, SpanishDictionary::Range range, Step step) {
    range = dictionary_.Narrow(range, word_.size(), step.letter);
    if (range.empty()) return;
    word_.push_back(step);
    const std::uint32_t rank = dictionary_.RankOf(range, word_.size());
    if (rank != 0 && word_.size() >= kMinSpanishWordLetters) {
      const double guesses = rank * CaseVariations(word_) * LeetVariations(word_);
      found_.push_back({begin_, next, std::log2(guesses)});
    }
    Walk(next, range);
    word_.pop_back();
  }

  std::string_view password_;
  const SpanishDictionary& dictionary_;
  std::size_t begin_ = 0;
  std::vector<Step> word_;  // the letters read from begin_; never grows past its reserve
  std::vector<WordMatch> found_;
};

}  // namespace

std::vector<WordMatch> FindSpanishWords(std::string_view password,
                                        const SpanishDictionary& dictionary) {
  return Walker(password, dictionary).FindAll();
}

std::vector<WordMatch> FindSpanishWords(std::string_view password) {
  static const SpanishDictionary compiled = SpanishDictionary::FromIndex(SpanishWordIndex());
  return FindSpanishWords(password, compiled);
}

}  // namespace pivra
