#include "passwords/password_strength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "passwords/password_generator.h"
#include "support/temp_dir.h"

namespace pivra {
namespace {

using Words = std::vector<std::string>;

TEST(PasswordStrength, StepsAndTheirWords) {
  struct Case {
    double log10;
    const char* word;
  };
  const Case cases[] = {
      {0.0, "Muy débil"},   {5.99, "Muy débil"},   {6.0, "Débil"},   {9.99, "Débil"},
      {10.0, "Aceptable"},  {13.99, "Aceptable"},  {14.0, "Fuerte"}, {17.99, "Fuerte"},
      {18.0, "Muy fuerte"}, {150.0, "Muy fuerte"},
  };
  for (const Case& c : cases) EXPECT_STREQ(StepWord(StepOf(c.log10)), c.word) << c.log10;
  // The report's weak line is the top of the second step.
  EXPECT_EQ(StepOf(kWeakBelowGuessesLog10), StrengthStep::kAceptable);
}

TEST(PasswordStrength, KnownPasswords) {
  EXPECT_STREQ(StepWord(StepOf(EstimateGuessesLog10("123456", {}))), "Muy débil");
  EXPECT_STREQ(StepWord(StepOf(EstimateGuessesLog10("password", {}))), "Muy débil");
  EXPECT_EQ(EstimateGuessesLog10("", {}), 0.0);
  // A made-up name is no dictionary word; as the entry's user name it is the
  // first thing an attacker tries.
  const std::string name = "zqwertolpvx";
  EXPECT_GE(EstimateGuessesLog10(name, {}), kWeakBelowGuessesLog10);
  EXPECT_STREQ(StepWord(StepOf(EstimateGuessesLog10(name, UserWords({name})))), "Muy débil");
  EXPECT_LT(EstimateGuessesLog10("Zqwertolpvx2024", UserWords({"zqwertolpvx"})),
            kWeakBelowGuessesLog10);
  for (int i = 0; i < 20; ++i) {
    const Secret generated = GeneratePassword(GeneratorOptions{});
    EXPECT_STREQ(StepWord(StepOf(EstimateGuessesLog10(generated.view(), {}))), "Muy fuerte");
  }
}

// The line of `word` in one of the committed lists, read from the file.
int LineInList(const std::string& list, const std::string& word) {
  std::istringstream lines(test::ReadTestFile(test::SourcePath("src/passwords/lists/" + list)));
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (line == word) return number;
  }
  ADD_FAILURE() << word << " is not in " << list;
  return 0;
}

TEST(PasswordStrength, SpanishAndEnglishPasswords) {
  struct Case {
    const char* password;
    const char* step;
  };
  // Spanish: the lists weigh in as zxcvbn's dictionaries do. A word of the
  // common passwords ranks by its line; one of Debian's 86,016 words ranks
  // 86,016 (16.4 bits); a year is one of 150 (7.2 bits), a digit one of 10;
  // each part after the first adds 1.75 bits, the last one 1.
  const Case spanish[] = {
      {"contraseña", "Muy débil"},   // line 11: log10(11)
      {"contrasena", "Muy débil"},   // typed without the ñ
      {"CONTRASEÑA", "Muy débil"},   // all capitals: twice as many
      {"c0ntr4s3ñ4", "Muy débil"},   // l33t
      {"contraseña1", "Muy débil"},  // line 70 as it stands
      {"España2024", "Muy débil"},   // first of the places, ×2 capital, + year + 1: 9.2 bits
      {"espana", "Muy débil"},
      {"piña12", "Débil"},  // 16.4 + 2 digits 6.6 + 1: 24 bits,
                            // 10^7.2
      {"pina12", "Débil"},
      {"teamo", "Muy débil"},
      {"Tequiero", "Muy débil"},
      {"realmadrid", "Muy débil"},
      {"Barcelona1", "Muy débil"},
      {"Sevilla!", "Muy débil"},
      {"murciélago", "Muy débil"},    // 16.4 bits: 10^4.9
      {"Murciélago2024", "Débil"},    // 16.4 + 1 + 7.2 + 1: 10^7.7
      {"JoseLuis1985", "Muy débil"},  // José (line 4) ×2 + 1.75 + Luis (31) ×2 + 7.2 + 1: 18.9
      {"mariposa2010", "Muy débil"},
  };
  for (const Case& c : spanish) {
    EXPECT_STREQ(StepWord(StepOf(EstimateGuessesLog10(c.password, {}))), c.step) << c.password;
  }
  EXPECT_NEAR(EstimateGuessesLog10("contraseña", {}),
              std::log10(LineInList("common_passwords.txt", "contraseña")), 1e-9);
  EXPECT_NEAR(EstimateGuessesLog10("CONTRASEÑA", {}),
              std::log10(2.0 * LineInList("common_passwords.txt", "contraseña")), 1e-9);

  // English: zxcvbn's own reading stands. "password" is its first word (no
  // guess to speak of); "Password1" adds a capital (1 bit), the 1 as a l33t
  // word (2 bits) and its last part (1 bit): 4 bits.
  EXPECT_EQ(EstimateGuessesLog10("password", {}), 0.0);
  EXPECT_NEAR(EstimateGuessesLog10("Password1", {}), 4 * std::log10(2.0), 1e-9);
  const Case english[] = {
      {"Password1", "Muy débil"},
      {"iloveyou", "Muy débil"},
      {"qwerty123", "Muy débil"},
      {"dragon2020", "Muy débil"},
      {"correcthorsebatterystaple", "Fuerte"},
  };
  for (const Case& c : english) {
    EXPECT_STREQ(StepWord(StepOf(EstimateGuessesLog10(c.password, {}))), c.step) << c.password;
  }
}

TEST(PasswordStrength, UserWordsAreTheFieldsAndTheirPieces) {
  EXPECT_EQ(UserWords({"Gmail", "ana.perez", "ana.perez@gmail.com"}),
            (Words{"Gmail", "ana.perez", "ana", "perez", "ana.perez@gmail.com", "gmail", "com"}));
  EXPECT_EQ(UserWords({"", "x", "ab-cd"}), (Words{"x", "ab-cd"}));
  EXPECT_EQ(UserWords({"www.foro.es", "www.foro.es"}), (Words{"www.foro.es", "www", "foro"}));
}

}  // namespace
}  // namespace pivra
