// The Spanish word lists compiled into the program, made at build time from
// the files in passwords/lists/ and Debian's word list (lists/README.md tells
// where each comes from).
#pragma once

#include <string_view>

namespace pivra {

// The strength matcher's words, as SpanishDictionary::Index() writes them:
// Debian's wspanish list, the common passwords, first names, places and the
// phrase words, folded, sorted and ranked.
std::string_view SpanishWordIndex();
// The common, unambiguous words of the "Frase" generator, one a line, in a-z
// only.
std::string_view PhraseWordList();

}  // namespace pivra
