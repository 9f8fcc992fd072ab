#include "passwords/password_generator.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "common/sodium_start.h"
#include "common/utf8.h"
#include "passwords/spanish_lists.h"

namespace pivra {
namespace {

constexpr std::string_view kLookAlike = "l1IO0";
// Enough draws that running out means a broken random source, never bad luck:
// even the least likely mix (8 characters, one small group among large ones)
// is accepted on more than one draw in ten.
constexpr int kMaxDraws = 10000;

// The characters of `text`, in order, each once when `unique`. Throws when
// `text` is not UTF-8 or holds a control character, with `refusal`.
std::vector<std::string> CharactersOf(std::string_view text, const char* refusal,
                                      bool unique = true) {
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = 0;
    const std::size_t size = Utf8CharAt(text, pos, c);
    if (size == 0 || c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      throw std::invalid_argument(refusal);
    }
    std::string character(text.substr(pos, size));
    if (!unique || std::find(out.begin(), out.end(), character) == out.end()) {
      out.push_back(character);
    }
    pos += size;
  }
  return out;
}

// The groups to draw from, each a list of characters, every character in one
// group only: the chosen groups less the excluded characters, then the extra
// characters that no chosen group offers.
std::vector<std::vector<std::string>> DrawGroups(const GeneratorOptions& options) {
  if (options.length < kMinGeneratedLength || options.length > kMaxGeneratedLength) {
    throw std::invalid_argument("la longitud debe estar entre 8 y 128");
  }
  const std::vector<std::string> excluded =
      CharactersOf(options.excluded, "hay un carácter excluido no válido");
  const auto is_excluded = [&](const std::string& c) {
    return std::find(excluded.begin(), excluded.end(), c) != excluded.end();
  };
  std::vector<std::vector<std::string>> groups;
  std::string offered;
  const std::pair<bool, CharGroup> chosen[] = {{options.upper, CharGroup::kUpper},
                                               {options.lower, CharGroup::kLower},
                                               {options.digits, CharGroup::kDigits},
                                               {options.symbols, CharGroup::kSymbols}};
  for (const auto& [wanted, group] : chosen) {
    if (!wanted) continue;
    std::vector<std::string> characters;
    for (char c : GroupCharacters(group, options.avoid_look_alike)) {
      offered.push_back(c);
      if (!is_excluded(std::string(1, c))) characters.emplace_back(1, c);
    }
    if (characters.empty()) {
      throw std::invalid_argument("los caracteres excluidos vacían un grupo elegido");
    }
    groups.push_back(std::move(characters));
  }
  std::vector<std::string> extra;
  for (std::string& c : CharactersOf(options.extra, "hay un carácter añadido no válido")) {
    const bool in_group = c.size() == 1 && offered.find(c[0]) != std::string::npos;
    if (!in_group && !is_excluded(c)) extra.push_back(std::move(c));
  }
  if (!extra.empty()) groups.push_back(std::move(extra));
  if (groups.empty()) throw std::invalid_argument("elija al menos un grupo de caracteres");
  return groups;
}

std::vector<std::string_view> ReadPhraseWords() {
  std::vector<std::string_view> words;
  std::string_view text = PhraseWordList();
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (end > 0) words.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return words;
}

const std::vector<std::string_view>& PhraseWords() {
  static const std::vector<std::string_view> words = ReadPhraseWords();
  return words;
}

}  // namespace

std::string GroupCharacters(CharGroup group, bool avoid_look_alike) {
  std::string out;
  for (int c = 0x21; c < 0x7F; ++c) {
    const bool in_group = group == CharGroup::kUpper    ? (c >= 'A' && c <= 'Z')
                          : group == CharGroup::kLower  ? (c >= 'a' && c <= 'z')
                          : group == CharGroup::kDigits ? (c >= '0' && c <= '9')
                                                        : !std::isalnum(c);
    if (!in_group) continue;
    if (avoid_look_alike && kLookAlike.find(static_cast<char>(c)) != std::string_view::npos) {
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

Secret GeneratePassword(const GeneratorOptions& options) {
  const std::vector<std::vector<std::string>> groups = DrawGroups(options);
  EnsureSodium();
  std::vector<std::string_view> alphabet;
  std::vector<unsigned> group_of;  // the bit of each character's group
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const std::string& c : groups[g]) {
      alphabet.push_back(c);
      group_of.push_back(1u << g);
    }
  }
  const unsigned all = (1u << groups.size()) - 1;

  // Each draw is uniform over all strings of the alphabet; keeping the first
  // that holds every group makes the result uniform over exactly those.
  SecretBytes text;
  text.reserve(static_cast<std::size_t>(options.length) * 4);
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    text.clear();
    unsigned seen = 0;
    for (int i = 0; i < options.length; ++i) {
      const uint32_t k = randombytes_uniform(static_cast<uint32_t>(alphabet.size()));
      text.insert(text.end(), alphabet[k].begin(), alphabet[k].end());
      seen |= group_of[k];
    }
    if (seen == all) {
      return Secret(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    }
  }
  throw std::runtime_error("el generador aleatorio no da resultados válidos");
}

double PasswordEntropyBits(const GeneratorOptions& options) {
  const std::vector<std::vector<std::string>> groups = DrawGroups(options);
  double size = 0;
  for (const auto& group : groups) size += static_cast<double>(group.size());
  // Strings holding every group, by inclusion and exclusion over the groups
  // left out, as a share of all strings of the alphabet (size^length).
  double share = 0;
  for (unsigned left_out = 0; left_out < (1u << groups.size()); ++left_out) {
    double missing = 0;
    int count = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if ((left_out & (1u << g)) == 0) continue;
      missing += static_cast<double>(groups[g].size());
      ++count;
    }
    share += (count % 2 != 0 ? -1 : 1) * std::pow(1 - missing / size, options.length);
  }
  return options.length * std::log2(size) + std::log2(share);
}

std::size_t PhraseWordCount() {
  return PhraseWords().size();
}

std::string_view PhraseWord(std::size_t index) {
  return PhraseWords().at(index);
}

Secret GeneratePhrase(const PhraseOptions& options) {
  if (options.words < kMinPhraseWords || options.words > kMaxPhraseWords) {
    throw std::invalid_argument("la frase debe tener entre 4 y 10 palabras");
  }
  if (CharactersOf(options.separator, "el separador no es válido", false).size() >
      kMaxSeparatorCharacters) {
    throw std::invalid_argument("el separador puede tener 3 caracteres como mucho");
  }
  EnsureSodium();
  const std::vector<std::string_view>& words = PhraseWords();
  SecretBytes text;
  text.reserve(static_cast<std::size_t>(options.words) * 16);
  for (int i = 0; i < options.words; ++i) {
    if (i > 0) text.insert(text.end(), options.separator.begin(), options.separator.end());
    const std::string_view word = words[randombytes_uniform(static_cast<uint32_t>(words.size()))];
    const std::size_t first = text.size();
    text.insert(text.end(), word.begin(), word.end());
    if (options.capitalize) text[first] = static_cast<unsigned char>(text[first] - 'a' + 'A');
  }
  return Secret(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

double PhraseEntropyBits(int words) {
  return words * std::log2(static_cast<double>(PhraseWordCount()));
}

}  // namespace pivra
