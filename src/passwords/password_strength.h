// How hard a password is to guess, from zxcvbn's estimate of the guesses an
// attacker needs (dictionaries, keyboard patterns, dates, repeats, and the
// words of the entry itself) and the Spanish words it does not know, in five
// steps for people to read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pivra {

// Below 10^10 guesses a password falls to an offline attack on a fast hash
// within seconds: that is what the health report calls weak.
inline constexpr double kWeakBelowGuessesLog10 = 10.0;

// The steps, each about four orders of magnitude of guesses wide, so that the
// two lowest are exactly the passwords the report calls weak:
//   kMuyDebil   below 10^6    falls to an online attack or a list of common passwords
//   kDebil      below 10^10
//   kAceptable  below 10^14
//   kFuerte     below 10^18
//   kMuyFuerte  10^18 or more
enum class StrengthStep { kMuyDebil, kDebil, kAceptable, kFuerte, kMuyFuerte };
inline constexpr int kStrengthSteps = 5;

// The words an attacker who knows the entry would try first: each non-empty
// field, and its pieces between characters that are not ASCII letters or
// digits ("ana.perez@mail.com" also gives "ana", "perez", "mail").
std::vector<std::string> UserWords(const std::vector<std::string_view>& fields);

// log10 of the guesses zxcvbn estimates for `password`, taking `user_words`
// as words particularly bad to use, or fewer when the password reads more
// cheaply with the words of the compiled-in Spanish lists (spanish_lists.h).
// The password is read up to its first NUL byte (the library takes C
// strings). 0 for an empty password.
double EstimateGuessesLog10(std::string_view password, const std::vector<std::string>& user_words);

StrengthStep StepOf(double guesses_log10);
// "Muy débil", "Débil", "Aceptable", "Fuerte" or "Muy fuerte".
const char* StepWord(StrengthStep step);

}  // namespace pivra
