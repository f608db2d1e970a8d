#include "normalise/normalise_spelling.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "normalise/letter_rules.hpp"

namespace korvel {
namespace {

struct Case {
  std::string_view form;
  std::string_view normalised;
};

// Names each case after its form in test listings.
void PrintTo(const Case& c, std::ostream* out) { *out << c.form; }

std::string normalised(std::string_view form) {
  const auto replacement = normalise_spelling(form);
  return std::string(replacement ? replacement->view() : form);
}

class NormaliseCases : public testing::TestWithParam<Case> {};

TEST_P(NormaliseCases, OneSourceAnswers) { EXPECT_EQ(normalised(GetParam().form), GetParam().normalised); }

INSTANTIATE_TEST_SUITE_P(
    Stage, NormaliseCases,
    testing::Values(Case{"isao", "išao"}, Case{"kui", "kuš"},
                    Case{"gdje", "gdje"},      // maps to itself; the rules would give gđe
                    Case{"zbog", "zbog"}, Case{"cesta", "cesta"},
                    Case{"kuca", "kuća"},      // the dictionary answers before its exception row
                    Case{"covek", "čovjek"},   // dialect table
                    Case{"reč", "riječ"},      // a dialect key with a diacritic
                    Case{"lepa", "lepa"},      // the diacritic dictionary answers first
                    Case{"lik", "lik"}, Case{"deca", "djeca"},
                    Case{"čovek", "čovek"},    // no key, and not ASCII
                    Case{"sesir", "šešir"},    // exceptions
                    Case{"koncem", "koncem"}, Case{"grozde", "grožđe"},
                    Case{"djak", "đak"}, Case{"dzep", "džep"}, Case{"djdz", "đdž"},
                    Case{"zdjela", "zđela"},   // "dj" is replaced before z looks at its neighbour
                    Case{"cuvar", "čuvar"}, Case{"mladic", "mladic"}, Case{"izbor", "ižbor"},
                    Case{"ski", "ški"}, Case{"isisati", "išisati"}, Case{"sekira", "šekira"},
                    Case{"secir", "šečir"}, Case{"sestra", "sestra"}, Case{"SESIR", "SESIR"},
                    Case{"isao,", "isao,"},    // punctuation is still there: no key matches
                    Case{"najljepsih,", "najljepših,"}, Case{"", ""}));

struct RuleCase {
  std::string_view word;
  std::string_view rewritten;  // empty: no change reported
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.word; }

class LetterRuleCases : public testing::TestWithParam<RuleCase> {};

TEST_P(LetterRuleCases, RewriteOrReportNoChange) {
  const auto result = apply_letter_rules(GetParam().word);
  if (GetParam().rewritten.empty()) {
    EXPECT_FALSE(result.has_value()) << GetParam().word << " gave " << result->view();
  } else {
    ASSERT_TRUE(result.has_value()) << GetParam().word;
    EXPECT_EQ(result->view(), GetParam().rewritten);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LetterRuleCases,
    testing::Values(
        // Exceptions: a fixed result, or no change; keys are case-sensitive.
        RuleCase{"kuca", ""}, RuleCase{"test", ""}, RuleCase{"Cesalj", ""}, RuleCase{"cesalj", "česalj"},
        RuleCase{"koncem", "koncem"}, RuleCase{"sivajuci", "šivajuči"}, RuleCase{"stanovi", ""},
        // Digraphs, left to right without overlaps, case-sensitive.
        RuleCase{"djdz", "đdž"}, RuleCase{"dzdj", "džđ"}, RuleCase{"ddj", "dđ"}, RuleCase{"djj", "đj"},
        RuleCase{"dzz", "džz"}, RuleCase{"Djak", ""}, RuleCase{"DZep", ""},
        // Context rules, with triggers from the working word.
        RuleCase{"zdz", "ždž"}, RuleCase{"zdjela", "zđela"}, RuleCase{"cuvar", "čuvar"}, RuleCase{"ccu", "cču"},
        RuleCase{"mladic", ""}, RuleCase{"sir", ""}, RuleCase{"ssir", "sšir"}, RuleCase{"seir", "šeir"},
        RuleCase{"sestra", ""}, RuleCase{"sekira", "šekira"}, RuleCase{"ski", "ški"}, RuleCase{"izbor", "ižbor"},
        RuleCase{"zvuk", "žvuk"},
        // Capitals are never rewritten and never trigger.
        RuleCase{"Cuvar", ""}, RuleCase{"cUvar", ""}, RuleCase{"SKI", ""}, RuleCase{"sKi", ""},
        // Anything beyond ASCII is left alone.
        RuleCase{"čovek", ""}, RuleCase{"cuvar…", ""}, RuleCase{"", ""}));

TEST(LetterRules, LongWordsAreHandledWhole) {
  std::string word;
  for (int i = 0; i < 100000; ++i) word += "dzcise";
  const auto result = apply_letter_rules(word);
  ASSERT_TRUE(result.has_value());
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += "d\xC5\xBE\xC4\x8D" "ise";  // dž č i s e
  // "s" before "e" stays (it is not the first letter); every "ci" gives "či".
  EXPECT_EQ(result->view(), expected);
}

}  // namespace
}  // namespace korvel
