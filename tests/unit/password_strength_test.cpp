#include "passwords/password_strength.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "passwords/password_generator.h"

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

TEST(PasswordStrength, UserWordsAreTheFieldsAndTheirPieces) {
  EXPECT_EQ(UserWords({"Gmail", "ana.perez", "ana.perez@gmail.com"}),
            (Words{"Gmail", "ana.perez", "ana", "perez", "ana.perez@gmail.com", "gmail", "com"}));
  EXPECT_EQ(UserWords({"", "x", "ab-cd"}), (Words{"x", "ab-cd"}));
  EXPECT_EQ(UserWords({"www.foro.es", "www.foro.es"}), (Words{"www.foro.es", "www", "foro"}));
}

}  // namespace
}  // namespace pivra
