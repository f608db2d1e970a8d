#include "normalise/normalise_spelling.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "corpus.hpp"
#include "data/letter_rule_exceptions.hpp"
#include "normalise/apply_letter_rules.hpp"

namespace korvel {
namespace {

struct Case {
  std::string_view form;
  std::string_view normalised;
};

// Names each case after its form in test listings.
void PrintTo(const Case& c, std::ostream* out) { *out << c.form; }

std::string normalised(std::string_view form) {
  const auto replacement = normalise::normalise_spelling(form);
  return std::string(replacement ? replacement->view() : form);
}

class NormaliseCases : public testing::TestWithParam<Case> {};

TEST_P(NormaliseCases, OneSourceAnswers) { EXPECT_EQ(normalised(GetParam().form), GetParam().normalised); }

INSTANTIATE_TEST_SUITE_P(Stage, NormaliseCases,
                         testing::Values(Case{"isao", "išao"}, Case{"kui", "kuš"},
                                         Case{"gdje", "gdje"},  // maps to itself; the rules would give gđe
                                         Case{"zbog", "zbog"}, Case{"cesta", "cesta"},
                                         Case{"kuca", "kuća"},     // the dictionary answers before its exception row
                                         Case{"covek", "čovjek"},  // dialect table
                                         Case{"reč", "riječ"},     // a dialect key with a diacritic
                                         Case{"lepa", "lepa"},     // the diacritic dictionary answers first
                                         Case{"lik", "lik"}, Case{"deca", "djeca"},
                                         Case{"čovek", "čovek"},  // no key, and not ASCII
                                         Case{"sesir", "šešir"},  // exceptions
                                         Case{"koncem", "koncem"}, Case{"grozde", "grožđe"}, Case{"djak", "đak"},
                                         Case{"dzep", "džep"}, Case{"djdz", "đdž"},
                                         Case{"zdjela", "zđela"},  // "dj" is replaced before z looks at its neighbour
                                         Case{"cuvar", "čuvar"}, Case{"mladic", "mladic"}, Case{"izbor", "ižbor"},
                                         Case{"ski", "ški"}, Case{"isisati", "išisati"}, Case{"sekira", "šekira"},
                                         Case{"secir", "šečir"}, Case{"sestra", "sestra"}, Case{"SESIR", "SESIR"},
                                         Case{"isao,", "isao,"},  // punctuation is still there: no key matches
                                         Case{"najljepsih,", "najljepših,"}, Case{"", ""}));

struct RuleCase {
  std::string_view word;
  std::string_view rewritten;  // empty: no change reported
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.word; }

class LetterRuleCases : public testing::TestWithParam<RuleCase> {};

TEST_P(LetterRuleCases, RewriteOrReportNoChange) {
  const auto result = normalise::apply_letter_rules(GetParam().word);
  if (GetParam().rewritten.empty()) {
    EXPECT_FALSE(result.has_value()) << GetParam().word << " gave " << result->view();
  } else {
    ASSERT_TRUE(result.has_value()) << GetParam().word;
    EXPECT_EQ(result->view(), GetParam().rewritten);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, LetterRuleCases,
                         testing::Values(
                             // Exceptions: a fixed result, or no change; keys are case-sensitive.
                             RuleCase{"kuca", ""}, RuleCase{"test", ""}, RuleCase{"Cesalj", ""},
                             RuleCase{"cesalj", "česalj"}, RuleCase{"koncem", "koncem"},
                             RuleCase{"sivajuci", "šivajuči"}, RuleCase{"stanovi", ""},
                             // Digraphs, left to right without overlaps, case-sensitive.
                             RuleCase{"djdz", "đdž"}, RuleCase{"dzdj", "džđ"}, RuleCase{"ddj", "dđ"},
                             RuleCase{"djj", "đj"}, RuleCase{"dzz", "džz"}, RuleCase{"Djak", ""}, RuleCase{"DZep", ""},
                             // Context rules, with triggers from the working word.
                             RuleCase{"zdz", "ždž"}, RuleCase{"zdjela", "zđela"}, RuleCase{"cuvar", "čuvar"},
                             RuleCase{"ccu", "cču"}, RuleCase{"mladic", ""}, RuleCase{"sir", ""},
                             RuleCase{"ssir", "sšir"}, RuleCase{"seir", "šeir"}, RuleCase{"sestra", ""},
                             RuleCase{"sekira", "šekira"}, RuleCase{"ski", "ški"}, RuleCase{"izbor", "ižbor"},
                             RuleCase{"zvuk", "žvuk"},
                             // Capitals are never rewritten and never trigger.
                             RuleCase{"Cuvar", ""}, RuleCase{"cUvar", ""}, RuleCase{"SKI", ""}, RuleCase{"sKi", ""},
                             // Anything beyond ASCII is left alone.
                             RuleCase{"čovek", ""}, RuleCase{"cuvar…", ""}, RuleCase{"", ""}));

TEST(LetterRules, LongWordsAreHandledWhole) {
  std::string word;
  for (int i = 0; i < 100000; ++i) word += "dzcise";
  const auto result = normalise::apply_letter_rules(word);
  ASSERT_TRUE(result.has_value());
  std::string expected;
  for (int i = 0; i < 100000; ++i)
    expected +=
        "d\xC5\xBE\xC4\x8D"
        "ise";  // dž č i s e
  // "s" before "e" stays (it is not the first letter); every "ci" gives "či".
  EXPECT_EQ(result->view(), expected);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// The letter rules exactly as they are defined: build the working word
// ("dj" → đ, then "dz" → dž), then rewrite c, s and z reading each next
// character from the working word. The one-pass implementation must agree
// with this on every word.
std::optional<std::string> literal_letter_rules(std::string_view word) {
  for (const char c : word) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  if (const auto* exception = data::LetterRuleExceptions.find(word)) {
    if (!*exception) return std::nullopt;
    return std::string(**exception);
  }
  const auto replace = [](std::string_view text, std::string_view pair, std::string_view by) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.substr(i, 2) == pair) {
        out += by;
        ++i;
      } else {
        out += text[i];
      }
    }
    return out;
  };
  const std::string working = replace(replace(word, "dj", "đ"), "dz", "dž");
  bool changed = working != word;
  // Characters of the working word, as UTF-8 strings.
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < working.size(); ++i) {
    const std::size_t length = static_cast<unsigned char>(working[i]) >= 0x80 ? 2 : 1;
    chars.push_back(working.substr(i, length));
    i += length - 1;
  }
  const bool has_ir = working.find("ir") != std::string::npos;
  std::string out;
  for (std::size_t p = 0; p < chars.size(); ++p) {
    const std::string next = p + 1 < chars.size() ? chars[p + 1] : "";
    const std::string& c = chars[p];
    std::string rewritten = c;
    if (c == "c" && (next == "e" || next == "i" || next == "u")) rewritten = "č";
    if (c == "s" && (next == "k" || (p != 0 && next == "i") || (p == 0 && next == "e" && has_ir))) rewritten = "š";
    if (c == "z" && (next == "b" || next == "d" || next == "v")) rewritten = "ž";
    changed |= rewritten != c;
    out += rewritten;
  }
  if (!changed) return std::nullopt;
  return out;
}

void expect_same_as_literal_rules(const std::vector<std::string>& words) {
  std::size_t mismatches = 0;
  for (const std::string& word : words) {
    const auto fast = normalise::apply_letter_rules(word);
    const auto literal = literal_letter_rules(word);
    const bool same = fast.has_value() == literal.has_value() && (!fast || fast->view() == *literal);
    if (!same && ++mismatches <= 10) ADD_FAILURE() << word;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(LetterRules, AgreeWithTheLiteralRulesOnRandomWords) {
  const std::string letters = "cszdjeiukbvrairDCSZ";
  std::mt19937 random(7);
  std::vector<std::string> words;
  for (int n = 0; n < 300000; ++n) {
    std::string word;
    const int length = static_cast<int>(random() % 9);
    for (int i = 0; i < length; ++i) word += letters[random() % letters.size()];
    words.push_back(word);
  }
  expect_same_as_literal_rules(words);
}

TEST(LetterRules, AgreeWithTheLiteralRulesOnTheCorpus) {
  auto words = testing_support::read_corpus("hr-wordforms.txt");
  const auto tokens = testing_support::read_corpus("hr-text-tokens.txt");
  words.insert(words.end(), tokens.begin(), tokens.end());
  expect_same_as_literal_rules(words);
}

}  // namespace
}  // namespace korvel
