#include "pipeline/strip_suffixes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corpus.hpp"
#include "data/suffixes.hpp"
#include "text/form.hpp"
#include "text/utf8.hpp"

namespace korvel {
namespace {

struct Case {
  std::string_view form;
  std::string_view aggressive;
  std::string_view conservative;
};

// Names each case after its form in test listings.
void PrintTo(const Case& c, std::ostream* out) { *out << c.form; }

class SuffixCases : public testing::TestWithParam<Case> {};

// strip_suffixes, and strip_suffixes_in_form and strip_suffixes_at_once on
// the whole text of a form and on the part of one after a prefix ("naj",
// whose bytes then come before the part): all must give the same.
std::string_view stripped_in_form(const text::Form& form, std::size_t from, StemMode mode) {
  return strip_suffixes_in_form(form.part_from(from), text::count_chars(form.view().substr(from)), mode);
}

std::string_view stripped_at_once(const text::Form& form, std::size_t from, StemMode mode) {
  return strip_suffixes_at_once(form.part_from(from), text::count_chars(form.view().substr(from)), mode);
}

TEST_P(SuffixCases, StripsInBothModes) {
  const Case& c = GetParam();
  const text::Form whole(c.form);
  const text::Form after_prefix(std::string("naj") + std::string(c.form));
  for (const auto& [mode, expected] :
       {std::pair{StemMode::Aggressive, c.aggressive}, std::pair{StemMode::Conservative, c.conservative}}) {
    EXPECT_EQ(strip_suffixes(c.form, mode), expected) << c.form;
    EXPECT_EQ(stripped_in_form(whole, 0, mode), expected) << c.form;
    EXPECT_EQ(stripped_in_form(after_prefix, 3, mode), expected) << c.form;
    EXPECT_EQ(stripped_at_once(whole, 0, mode), expected) << c.form;
    EXPECT_EQ(stripped_at_once(after_prefix, 3, mode), expected) << c.form;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SuffixCases,
    testing::Values(Case{"gradovi", "grad", "grad"},          // "i", then a new pass finds "ov"
                    Case{"mogao", "mo", "mog"},               // "ga" would leave two characters in Conservative
                    Case{"velika", "velik", "vel"},           // "ika" needs four characters in Aggressive
                    Case{"vremena", "vremen", "vremen"},      // never "en" after "vrem"
                    Case{"vremen", "vremen", "vremen"},       // the guard on the whole form
                    Case{"uvremen", "uvr", "uvremen"},        // and only there: "en", then "em" come off
                    Case{"vremenima", "vremen", "vremen"},    // nor after other removals
                    Case{"cijenjeni", "cijenj", "cijenjen"},  // "en" only in Aggressive
                    Case{"tren", "tren", "tren"}, Case{"idem", "idem", "idem"}, Case{"društvo", "društv", "društv"},
                    Case{"bogatstvo", "bogatstv", "bogatstv"},     // "stvo" needs seven characters before it
                    Case{"gospodarstvo", "gospodar", "gospodar"},  // and here has eight
                    Case{"njima", "nj", "njim"},                   // "ima" needs three, so "a" goes first
                    Case{"knjigama", "knjig", "knjig"}, Case{"moramo", "mor", "moram"},  // no "am" in Conservative
                    Case{"bila", "bil", "bil"},                                          // "a" comes before "la"
                    Case{"crnijem", "crn", "crn"},                                       // "ijem" comes before "nijem"
                    Case{"ima", "ima", "ima"}, Case{"", "", ""}, Case{"GRADOVI", "GRADOVI", "GRADOVI"},
                    // Lengths count characters: "šta" has three in four bytes.
                    Case{"šta", "šta", "šta"}, Case{"žena", "žen", "žen"}, Case{"kuća", "kuć", "kuć"},
                    Case{"pišući", "pišuć", "pišuć"}, Case{"kupujući", "kup", "kup"}));

// The plain scan, written from the rules by entry text: the dispatched
// scan must agree with it on every form.
std::string_view plain_scan(std::string_view form, StemMode mode) {
  const auto min_stem = [mode](std::string_view e) -> std::size_t {
    if (mode == StemMode::Conservative) return 3;
    for (std::string_view four : {"en", "ica", "ika", "ice", "ike"})
      if (e == four) return 4;
    for (std::string_view three : {"em", "ov", "ev", "a", "e", "i", "o", "u"})
      if (e == three) return 3;
    return 2;
  };
  const auto scan = [&](const auto& list) {
    for (bool removed = true; removed;) {
      removed = false;
      for (const data::Suffix& suffix : list) {
        const std::string_view e = suffix.entry;
        if (!form.ends_with(e)) continue;
        const std::string_view stem = form.substr(0, form.size() - e.size());
        const std::size_t chars = text::count_chars(stem);
        if ((e == "ima" || e == "ama") && chars < 3) continue;
        if (e == "en" && stem == "vrem") continue;
        if (e == "stvo" && chars < 7) continue;
        if (chars < min_stem(e)) continue;
        form = stem;
        removed = true;
        break;
      }
    }
    return form;
  };
  return mode == StemMode::Conservative ? scan(data::ConservativeSuffixes) : scan(data::AggressiveSuffixes);
}

void expect_same_as_plain_scan(const std::vector<std::string>& forms) {
  std::size_t mismatches = 0;
  for (const std::string& form : forms) {
    for (const StemMode mode : {StemMode::Aggressive, StemMode::Conservative}) {
      const std::string_view expected = plain_scan(form, mode);
      if (strip_suffixes(form, mode) != expected && ++mismatches <= 10) {
        ADD_FAILURE() << form << ": " << strip_suffixes(form, mode) << " != " << expected;
      }
      const text::Form in_form(form);
      if (stripped_in_form(in_form, 0, mode) != expected && ++mismatches <= 10) {
        ADD_FAILURE() << form << " in a form: " << stripped_in_form(in_form, 0, mode) << " != " << expected;
      }
      if (stripped_at_once(in_form, 0, mode) != expected && ++mismatches <= 10) {
        ADD_FAILURE() << form << " at once: " << stripped_at_once(in_form, 0, mode) << " != " << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(SuffixScan, AgreesWithThePlainScanOnRandomForms) {
  // Letters of the endings, so that most forms end in some suffix.
  const std::vector<std::string> letters = {"a", "e", "i", "o", "u", "j", "n", "v", "s", "t", "m",
                                            "g", "h", "l", "k", "c", "r", "d", "š", "ć", "ž", "č"};
  std::mt19937 random(20261218);
  std::vector<std::string> forms;
  for (int n = 0; n < 200000; ++n) {
    std::string form;
    const int length = static_cast<int>(random() % 15);
    for (int i = 0; i < length; ++i) form += letters[random() % letters.size()];
    forms.push_back(form);
  }
  expect_same_as_plain_scan(forms);
}

TEST(SuffixScan, AgreesWithThePlainScanOnTheCorpus) {
  const auto forms = testing_support::read_corpus("hr-wordforms.txt");
  expect_same_as_plain_scan(forms);
}

TEST(SuffixScan, LongFormLosingOneSuffixAfterAnotherIsLinear) {
  // A million "a": every pass removes one "a" until three are left.
  const std::string form(1'000'000, 'a');
  EXPECT_EQ(strip_suffixes(form, StemMode::Aggressive), "aaa");
  EXPECT_EQ(strip_suffixes(form, StemMode::Conservative), "aaa");
  const std::string word = std::string(1'000'000, 'b') + "ovijega";
  EXPECT_EQ(strip_suffixes(word, StemMode::Aggressive), std::string(1'000'000, 'b'));
}

TEST(SuffixLists, ConservativeIsAggressiveWithoutThirteenEntries) {
  std::vector<std::string_view> aggressive;
  for (const auto& s : data::AggressiveSuffixes) aggressive.push_back(s.entry);
  std::vector<std::string_view> conservative;
  for (const auto& s : data::ConservativeSuffixes) conservative.push_back(s.entry);
  ASSERT_EQ(aggressive.size(), 92u);
  ASSERT_EQ(conservative.size(), 79u);

  // The 13 by their Aggressive positions, counted from 1.
  const std::vector<std::pair<std::size_t, std::string_view>> absent = {
      {35, "jevši"}, {61, "ev"}, {63, "eg"},   {73, "en"},   {74, "ski"}, {75, "jeh"}, {76, "eš"},
      {77, "aš"},    {78, "am"}, {79, "osmo"}, {80, "este"}, {81, "oše"}, {92, "je"}};
  std::vector<std::string_view> expected;
  for (std::size_t i = 0; i < aggressive.size(); ++i) {
    const bool dropped = std::any_of(absent.begin(), absent.end(), [&](const auto& a) { return a.first == i + 1; });
    if (dropped) {
      EXPECT_EQ(aggressive[i],
                std::find_if(absent.begin(), absent.end(), [&](const auto& a) { return a.first == i + 1; })->second);
    } else {
      expected.push_back(aggressive[i]);
    }
  }
  EXPECT_EQ(conservative, expected);
  for (const auto& s : data::ConservativeSuffixes) EXPECT_EQ(s.min_stem, 3) << s.entry;
}

TEST(SuffixLists, EntriesAreUniqueAndCountedInCharacters) {
  std::vector<std::string_view> entries;
  for (const auto& s : data::AggressiveSuffixes) {
    entries.push_back(s.entry);
    EXPECT_EQ(s.chars, text::count_chars(s.entry)) << s.entry;
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(std::adjacent_find(entries.begin(), entries.end()), entries.end());
  EXPECT_EQ(data::AggressiveSuffixes[69].entry, "ši");
  EXPECT_EQ(data::AggressiveSuffixes[69].chars, 2);
}

}  // namespace
}  // namespace korvel
