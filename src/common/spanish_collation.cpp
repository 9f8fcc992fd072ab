#include "common/spanish_collation.h"

#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pivra {
namespace {

// The part of `text` that makes its key: at most kKeyBytes bytes, backed off
// over at most three continuation bytes so that no character is cut.
std::string_view KeyPart(std::string_view text) {
  if (text.size() <= SpanishCollator::kKeyBytes) return text;
  std::size_t cut = SpanishCollator::kKeyBytes;
  while (cut > SpanishCollator::kKeyBytes - 3 &&
         (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return text.substr(0, cut);
}

}  // namespace

SpanishCollator::SpanishCollator() {
  UErrorCode error = U_ZERO_ERROR;
  collator_ = ucol_open("es", &error);
  if (U_FAILURE(error) || collator_ == nullptr) {
    throw std::runtime_error(std::string("no se pudo preparar el orden alfabético: ") +
                             u_errorName(error));
  }
  // The primary strength tells base letters apart and nothing else: no
  // accents, no case. Spanish makes ñ a base letter of its own.
  ucol_setStrength(collator_, UCOL_PRIMARY);
  utf16_.resize(kKeyBytes * sizeof(UChar));
}

SpanishCollator::~SpanishCollator() {
  ucol_close(collator_);
}

void SpanishCollator::AppendKey(std::string_view text, SecretBytes& out) const {
  const std::string_view part = KeyPart(text);
  auto* units = reinterpret_cast<UChar*>(utf16_.data());
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  // Each byte gives at most one UTF-16 unit.
  u_strFromUTF8WithSub(units, static_cast<int32_t>(kKeyBytes), &length, part.data(),
                       static_cast<int32_t>(part.size()), 0xFFFD, nullptr, &error);
  if (U_FAILURE(error)) throw std::runtime_error("texto que no se puede ordenar");

  // The key ends in a zero byte, which is left out.
  const std::size_t start = out.size();
  std::size_t room = 8 + 2 * static_cast<std::size_t>(length);
  out.resize(start + room);
  auto needed = static_cast<std::size_t>(
      ucol_getSortKey(collator_, units, length, out.data() + start, static_cast<int32_t>(room)));
  if (needed > room) {
    room = needed;
    out.resize(start + room);
    needed = static_cast<std::size_t>(
        ucol_getSortKey(collator_, units, length, out.data() + start, static_cast<int32_t>(room)));
  }
  out.resize(start + (needed == 0 ? 0 : needed - 1));
  Wipe(units, static_cast<std::size_t>(length) * sizeof(UChar));
}

SecretBytes SpanishCollator::Key(std::string_view text) const {
  SecretBytes key;
  AppendKey(text, key);
  return key;
}

// ICU makes a key piece by piece from an iterator that reads the UTF-8
// itself, as far as the piece needs: the bytes are those of the whole key
// (the unit tests hold ICU to that).
bool SpanishCollator::AppendKeyHead(std::string_view text, std::size_t bytes,
                                    SecretBytes& out) const {
  const std::string_view part = KeyPart(text);
  UCharIterator characters;
  uiter_setUTF8(&characters, part.data(), static_cast<int32_t>(part.size()));
  uint32_t state[2] = {0, 0};
  const std::size_t start = out.size();
  out.resize(start + bytes);
  UErrorCode error = U_ZERO_ERROR;
  const int32_t written = ucol_nextSortKeyPart(collator_, &characters, state, out.data() + start,
                                               static_cast<int32_t>(bytes), &error);
  if (U_FAILURE(error)) throw std::runtime_error("texto que no se puede ordenar");
  out.resize(start + static_cast<std::size_t>(written));
  return static_cast<std::size_t>(written) < bytes;
}

int SpanishCollator::Compare(std::string_view a, std::string_view b) const {
  const SecretBytes ka = Key(a);
  const SecretBytes kb = Key(b);
  const std::strong_ordering order =
      std::lexicographical_compare_three_way(ka.begin(), ka.end(), kb.begin(), kb.end());
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace pivra
