#include "pipeline/stemmer.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace korvel {
namespace {

struct Case {
  std::string_view word;
  std::string_view aggressive;
  std::string_view conservative;
};

// Names each case after its word in test listings.
void PrintTo(const Case& c, std::ostream* out) { *out << c.word; }

class StemmerCases : public testing::TestWithParam<Case> {};

// Through both entry points: the one that ships, with its fast path, and
// the stages alone.
TEST_P(StemmerCases, StemsInBothModes) {
  const Case& c = GetParam();
  for (const StemMode mode : {StemMode::Aggressive, StemMode::Conservative}) {
    const Stemmer stemmer(mode);
    const std::string_view expected = mode == StemMode::Aggressive ? c.aggressive : c.conservative;
    EXPECT_EQ(stemmer.stem(c.word).view(), expected) << c.word;
    EXPECT_EQ(stemmer.stem_staged(c.word).view(), expected) << c.word;
  }
}

INSTANTIATE_TEST_SUITE_P(Driver, StemmerCases,
                         testing::Values(Case{"", "", ""},
                                         Case{"najbolji", "bolj", "bolj"},  // "naj" goes, then the final "i"
                                         Case{"velika", "velik", "vel"},
                                         Case{"postoji", "st", "stoj"},    // "po" goes first, then stoji is stripped
                                         Case{"ljudi", "ljud", "čovjek"},  // the irregular form differs per mode
                                         Case{"očima", "oko", "oko"},      // answered by the table: no affix stage runs
                                         Case{"polako", "polak", "polak"},  // the table answers before the prefix stage
                                         Case{"automobil", "auto", "automobil"}, Case{"ljudima", "ljud", "ljud"},
                                         Case{"Velika", "velik", "vel"},  // lowered first
                                         Case{"kuca", "kuć", "kuć"},      // respelt kuća before any affix goes
                                         Case{"očima,", "oko", "oko"},    // the comma goes before the lookup
                                         Case{"najviše", "viš", "viš"},
                                         Case{"NAJVIŠE", "NAJVIŠE", "NAJVIŠE"},  // no lower-case letter: kept as it is
                                         Case{"Najljepsih,", "ljepš", "ljepš"}));

TEST(Stemmer, KeepsItsMode) {
  EXPECT_EQ(Stemmer(StemMode::Aggressive).mode(), StemMode::Aggressive);
  EXPECT_EQ(Stemmer(StemMode::Conservative).mode(), StemMode::Conservative);
}

TEST(Stemmer, WordWithNulCharacterIsWhole) {
  const std::string word("a\0b", 3);
  EXPECT_EQ(Stemmer(StemMode::Aggressive).stem(word).size(), 3u);
}

TEST(ModeFromText, OnlyConservativeInAnyCaseSelectsConservative) {
  for (std::string_view text : {"conservative", "Conservative", "CONSERVATIVE", "cOnSeRvAtIvE"}) {
    EXPECT_EQ(mode_from_text(text), StemMode::Conservative) << text;
  }
  for (std::string_view text :
       {"", "aggressive", " conservative", "conservative ", "conservatives", "conservativ", "conserva\xc5\xa1ive"}) {
    EXPECT_EQ(mode_from_text(text), StemMode::Aggressive) << text;
  }
}

}  // namespace
}  // namespace korvel
