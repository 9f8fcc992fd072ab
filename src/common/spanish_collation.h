// Text in the order a Spanish reader expects of a list: accents and case
// make no difference ("Ángel" and "angel" are equal), and ñ is a letter of
// its own between n and o. ICU's collator for Spanish does the work; this
// turns texts into keys that compare byte by byte, so that a list of
// 100,000 rows is sorted with one key per row instead of a collation per
// comparison, and mostly with only the first bytes of each key.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/secret.h"

struct UCollator;

namespace pivra {

// One collator serves one thread at a time.
class SpanishCollator {
 public:
  // Throws std::runtime_error when ICU cannot give a collator.
  SpanishCollator();
  ~SpanishCollator();
  SpanishCollator(const SpanishCollator&) = delete;
  SpanishCollator& operator=(const SpanishCollator&) = delete;

  // Only the first kKeyBytes bytes of a text (cut before a character) make
  // its key: no list needs more to be in order, and a long comment would
  // otherwise cost as much as a hundred short names.
  static constexpr std::size_t kKeyBytes = 256;

  // Appends the key of `text` to `out`. Keys compare as byte strings
  // (shorter first when one begins the other) and hold no zero byte. Bytes
  // that are not UTF-8 count as U+FFFD, as the list shows them. `out` is
  // secret memory because a key tells much of its text (a password, say).
  void AppendKey(std::string_view text, SecretBytes& out) const;
  SecretBytes Key(std::string_view text) const;
  // Appends the first `bytes` bytes of the key (all of it when shorter) at a
  // fraction of the cost of a whole key; true when that was the whole key.
  bool AppendKeyHead(std::string_view text, std::size_t bytes, SecretBytes& out) const;

  // Negative, zero or positive as `a` comes before, with, or after `b`.
  int Compare(std::string_view a, std::string_view b) const;

 private:
  UCollator* collator_;
  // The text in UTF-16 on its way to a key, kept between calls.
  mutable SecretBytes utf16_;
};

}  // namespace pivra
