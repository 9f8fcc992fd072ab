#include "passwords/password_generator.h"

#include <sodium.h>

#include <array>
#include <cctype>
#include <stdexcept>
#include <vector>

#include "common/sodium_start.h"

namespace pivra {
namespace {

constexpr std::string_view kLookAlike = "l1IO0";
// Enough draws that running out means a broken random source, never bad luck:
// even the least likely mix (8 characters, one small group among large ones)
// is accepted on more than one draw in ten.
constexpr int kMaxDraws = 10000;

std::vector<CharGroup> ChosenGroups(const GeneratorOptions& options) {
  std::vector<CharGroup> groups;
  if (options.upper) groups.push_back(CharGroup::kUpper);
  if (options.lower) groups.push_back(CharGroup::kLower);
  if (options.digits) groups.push_back(CharGroup::kDigits);
  if (options.symbols) groups.push_back(CharGroup::kSymbols);
  return groups;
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
  if (options.length < kMinGeneratedLength || options.length > kMaxGeneratedLength) {
    throw std::invalid_argument("la longitud debe estar entre 8 y 128");
  }
  const std::vector<CharGroup> groups = ChosenGroups(options);
  if (groups.empty()) throw std::invalid_argument("elija al menos un grupo de caracteres");
  EnsureSodium();

  std::string alphabet;
  std::array<int, 128> group_of{};  // 1 + index in `groups`; 0 when not offered
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (char c : GroupCharacters(groups[g], options.avoid_look_alike)) {
      alphabet.push_back(c);
      group_of[static_cast<unsigned char>(c)] = static_cast<int>(g) + 1;
    }
  }

  // Each draw is uniform over all strings of the alphabet; keeping the first
  // that holds every chosen group makes the result uniform over exactly those.
  SecretBytes text(static_cast<std::size_t>(options.length));
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    unsigned seen = 0;
    for (unsigned char& c : text) {
      c = static_cast<unsigned char>(
          alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))]);
      seen |= 1u << group_of[c];
    }
    const unsigned all = ((1u << groups.size()) - 1) << 1;
    if (seen == all) {
      return Secret(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    }
  }
  throw std::runtime_error("el generador aleatorio no da resultados válidos");
}

}  // namespace pivra
