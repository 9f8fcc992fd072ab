/*
 * Turns an entry's fields into extra dictionary words, takes zxcvbn's bit estimate lowered to any
 * cheaper reading that uses the Spanish words it missed, and maps the log10 result onto five named
 * steps. UserWords feeds EstimateGuessesLog10, whose result goes to StepOf and then StepWord.
 */
#include "passwords/password_strength.h"

#include <zxcvbn.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/secret.h"
#include "passwords/guess_split.h"
#include "passwords/spanish_matches.h"

namespace pivra {
namespace {

// ASCII letters and digits only: any other byte, including each byte of a multi-byte UTF-8
// character, ends a piece.
bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Shorter pieces match inside too many passwords to mean anything.
constexpr std::size_t kMinPieceLength = 3;

// Keeps first-seen order and drops empties and repeats by a linear scan.
void AddWord(std::vector<std::string>& words, std::string_view word) {
  if (word.empty()) return;
  for (const std::string& known : words) {
    if (known == word) return;
  }
  words.emplace_back(word);
}

}  // namespace

std::vector<std::string> UserWords(const std::vector<std::string_view>& fields) {
  std::vector<std::string> words;
  for (std::string_view field : fields) {
    AddWord(words, field);
    std::size_t start = 0;
    // Runs one past the end so the last piece is flushed; a piece as long as the field is the
    // field itself, already added. Example: "jo.garcia" gives "jo.garcia" and "garcia", while "jo"
    // is too short.
    for (std::size_t i = 0; i <= field.size(); ++i) {
      if (i < field.size() && IsWordByte(field[i])) continue;
      const std::string_view piece = field.substr(start, i - start);
      if (piece.size() >= kMinPieceLength && piece.size() < field.size()) AddWord(words, piece);
      start = i + 1;
    }
  }
  return words;
}

double EstimateGuessesLog10(std::string_view password, const std::vector<std::string>& user_words) {
  // The library wants a C string: the copy lives in memory that is wiped.
  SecretBytes text(password.begin(), password.end());
  text.push_back('\0');
  // Also taken when the first byte is NUL, since the C string is then empty.
  if (text.front() == '\0') return 0.0;
  const std::string_view read(reinterpret_cast<const char*>(text.data()));
  std::vector<const char*> dictionary;
  dictionary.reserve(user_words.size() + 1);
  // The library reads a null-terminated array of C strings whose pointers stay valid as long as
  // user_words does.
  for (const std::string& word : user_words) dictionary.push_back(word.c_str());
  dictionary.push_back(nullptr);
  ZxcMatch_t* info = nullptr;
  double bits = ZxcvbnMatch(read.data(), dictionary.data(), &info);
  // Frees zxcvbn's match list on every way out of the function.
  const std::unique_ptr<ZxcMatch_t, void (*)(ZxcMatch_t*)> chosen(info, ZxcvbnFreeInfo);

  // zxcvbn knows English words only: its reading competes with the cheapest
  // one that also takes the Spanish words it missed.
  const std::vector<WordMatch> words = FindSpanishWords(read);
  if (!words.empty()) {
    std::vector<GuessPart> parts;
    // zxcvbn's chosen matches become parts flagged false and the Spanish words parts flagged true,
    // all as byte ranges with their bits.
    for (const ZxcMatch_t* match = chosen.get(); match != nullptr; match = match->Next) {
      parts.push_back({static_cast<std::size_t>(match->Begin),
                       static_cast<std::size_t>(match->Begin + match->Length), match->Entrpy,
                       false});
    }
    for (const WordMatch& word : words) parts.push_back({word.begin, word.end, word.bits, true});
    bits = std::min(bits, CheapestSpanishReading(read, parts));
  }
  // Bits to log10 guesses: 40 bits give 40 × 0.301 ≈ 12.04, which StepOf puts in kAceptable.
  return bits * std::log10(2.0);
}

// Lower bounds are inclusive: 9.99 is kDebil, exactly 10.0 is kAceptable.
StrengthStep StepOf(double guesses_log10) {
  if (guesses_log10 < 6.0) return StrengthStep::kMuyDebil;
  if (guesses_log10 < kWeakBelowGuessesLog10) return StrengthStep::kDebil;
  if (guesses_log10 < 14.0) return StrengthStep::kAceptable;
  if (guesses_log10 < 18.0) return StrengthStep::kFuerte;
  return StrengthStep::kMuyFuerte;
}

const char* StepWord(StrengthStep step) {
  switch (step) {
    case StrengthStep::kMuyDebil:
      return "Muy débil";
    case StrengthStep::kDebil:
      return "Débil";
    case StrengthStep::kAceptable:
      return "Aceptable";
    case StrengthStep::kFuerte:
      return "Fuerte";
    case StrengthStep::kMuyFuerte:
      break;
  }
  return "Muy fuerte";
}

}  // namespace pivra
