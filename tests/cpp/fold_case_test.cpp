#include "pipeline/fold_case.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "data/unicode_case.hpp"
#include "pipeline/stem_mode.hpp"
#include "text/utf8.hpp"

namespace korvel {
namespace {

struct Case {
  std::string_view word;
  std::string_view folded;
};

// Names each case after its word in test listings.
void PrintTo(const Case& c, std::ostream* out) { *out << c.word; }

class FoldCases : public testing::TestWithParam<Case> {};

TEST_P(FoldCases, FoldsAsTheRulesSay) {
  EXPECT_EQ(fold_case(GetParam().word).view(), GetParam().folded) << GetParam().word;
}

// What fold_case learns of its output on the way (character count, ASCII,
// symbols) is what the later stages read instead of scanning again.
TEST_P(FoldCases, LearnsOnlyTrueFacts) {
  const text::Form folded = fold_case(GetParam().word);
  EXPECT_TRUE(folded.facts_hold()) << GetParam().word;
  if (folded.view() != GetParam().word || folded.is_ascii()) {
    EXPECT_TRUE(folded.has_cached_chars()) << GetParam().word;
  }
}

INSTANTIATE_TEST_SUITE_P(OneByteAndNoLowercase, FoldCases,
                         testing::Values(Case{"", ""}, Case{"A", "a"},  // one byte: always lowered
                                         Case{"Č", "Č"},                // two bytes, no lower-case character
                                         Case{"EU", "EU"}, Case{"3D", "3D"}, Case{"2024", "2024"},
                                         Case{"BRAĆA", "BRAĆA"}, Case{"NAJVIŠE", "NAJVIŠE"}, Case{"İ", "İ"},
                                         Case{"\u212A", "\u212A"}, Case{"\U00010D50", "\U00010D50"},
                                         Case{"ǅA", "ǅA"}));  // titlecase is not lowercase

INSTANTIATE_TEST_SUITE_P(
    OneLowercaseLowersAll, FoldCases,
    testing::Values(Case{"Škola", "škola"}, Case{"DžEP", "džep"}, Case{"Isao.", "isao."}, Case{"Velika", "velika"},
                    Case{"İstanbul", "i\u0307stanbul"},  // the one mapping to two characters
                    Case{"\u212Aelvin", "kelvin"},       // three bytes become one
                    Case{"Ⱥa", "ⱥa"},                    // two bytes become three
                    Case{"ǅa", "ǆa"}, Case{"Aª", "aª"}, Case{"Xⅰ", "xⅰ"}, Case{"Bⓐ", "bⓐ"}, Case{"Dʰ", "dʰ"},
                    // Data new in Unicode 16.0: Garay, Cyrillic tje, Latin rams horn and lambda with stroke.
                    Case{"\U00010D50\U00010D70", "\U00010D70\U00010D70"}, Case{"\u1C89a", "\u1C8Aa"},
                    Case{"\uA7CBa", "\u0264a"}, Case{"\uA7DCa", "\u019Ba"}));

INSTANTIATE_TEST_SUITE_P(FinalSigma, FoldCases,
                         testing::Values(Case{"ΛόγοΣ", "λόγος"}, Case{"ΑΣα", "ασα"},  // a cased letter follows
                                         Case{"αΣ'", "ας'"},                          // an apostrophe is case-ignorable
                                         Case{"αΣ'α", "ασ'α"}, Case{"α'Σ", "α'ς"}, Case{"'Σa", "'σa"},
                                         Case{"αΣ\u0301", "ας\u0301"},  // a combining mark after the sigma
                                         Case{"Σa", "σa"},              // nothing cased before it
                                         // Characters both case-ignorable and cased are passed over.
                                         Case{"αΣ\u0345", "ας\u0345"}, Case{"αΣʰ", "αςʰ"}, Case{"\u0345Σ", "\u0345σ"},
                                         Case{"ʰΣ", "ʰσ"}, Case{"ΣΣa", "σσa"}, Case{"aΣΣ", "aσς"}));

TEST(LowerCase, FactsOfMixedText) {
  for (const std::string_view text : {"Kuća, KUĆA!", "Ⱥ1?", "\u212A:", "İ.", "ΑΣ;", "ĐŽČĆŠ đžčćš"}) {
    const text::Form lowered = lower_case(text);
    EXPECT_TRUE(lowered.has_cached_chars() && lowered.has_cached_ascii() && lowered.has_cached_symbols()) << text;
    EXPECT_TRUE(lowered.facts_hold()) << text;
  }
}

// Lowering writes into room made for three halves of the input's bytes:
// no character may lower to more than that.
TEST(UnicodeCase, NoCharacterLowersToMoreThanThreeHalvesOfItsBytes) {
  namespace uc = data::unicode_case;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    char32_t lowered[2];
    const std::size_t count = uc::to_lower(cp, lowered);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) bytes += text::utf8_length(lowered[i]);
    ASSERT_LE(2 * bytes, 3 * text::utf8_length(cp)) << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(LowerCase, LowersUnconditionally) {
  EXPECT_EQ(lower_case("EU").view(), "eu");
  EXPECT_EQ(lower_case("İ").view(), "i\u0307");
  EXPECT_EQ(lower_case("ΑΣ").view(), "ας");
}

TEST(ModeFromText, UsesTheFullLowerCaseMapping) {
  EXPECT_EQ(mode_from_text("CONSERVATIVE"), StemMode::Conservative);
  // No other character lowers to the letters of "conservative".
  for (std::string_view text : {"conſervative", "conservatİve", "ｃｏｎｓｅｒｖａｔｉｖｅ", "\u212Aonservative"}) {
    EXPECT_EQ(mode_from_text(text), StemMode::Aggressive) << text;
  }
  EXPECT_EQ(mode_from_text(std::string(1'000'000, 'C')), StemMode::Aggressive);
}

TEST(UnicodeCase, PropertiesOfCharactersThatMatter) {
  namespace uc = data::unicode_case;
  EXPECT_TRUE(uc::is_lowercase(U'ª') && uc::is_lowercase(U'ⅰ') && uc::is_lowercase(U'ⓐ') && uc::is_lowercase(U'ʰ'));
  EXPECT_FALSE(uc::is_lowercase(U'ǅ'));
  EXPECT_TRUE(uc::is_cased(U'ǅ'));
  EXPECT_TRUE(uc::is_case_ignorable(U'\'') && uc::is_case_ignorable(U'\u0345'));
  EXPECT_FALSE(uc::is_cased(U'\''));
  EXPECT_FALSE(uc::is_lowercase(0x110000));
  EXPECT_STREQ(uc::UnicodeVersion, "16.0.0");
}

}  // namespace
}  // namespace korvel
