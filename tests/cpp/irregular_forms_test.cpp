/*
 * Checks the irregular-form tables of both stemming modes, first as data and then through lookups.
 * The shape test copies each table into a map and compares keys and values across modes, while the
 * spelling test reads the source rows directly. The parameterised cases then ask both tables for
 * the same form, so a difference between modes shows up in one case.
 */
#include "pipeline/irregular_forms.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "data/irregular_forms_table.hpp"

namespace korvel {
namespace {

const IrregularForms& conservative = IrregularForms::for_mode(StemMode::Conservative);
const IrregularForms& aggressive = IrregularForms::for_mode(StemMode::Aggressive);

// emplace keeps the first value of a repeated key, so a map smaller than the entry list reveals a
// duplicate. The map holds views, not copies of the text.
std::map<std::string_view, std::string_view> contents(const IrregularForms& table) {
  std::map<std::string_view, std::string_view> map;
  for (const auto& entry : table.entries()) map.emplace(entry.key, entry.value);
  return map;
}

TEST(IrregularForms, TablesHaveTheirShape) {
  const auto c = contents(conservative);
  const auto a = contents(aggressive);
  EXPECT_EQ(conservative.entries().size(), 47u);
  EXPECT_EQ(aggressive.entries().size(), 56u);
  EXPECT_EQ(c.size(), 47u);  // keys unique
  EXPECT_EQ(a.size(), 56u);

  // The counts must add up: 39 identical and 7 differing keys are shared, which makes 46. One more
  // gives the 47 conservative entries, ten more give the 56 aggressive ones, and 46 + 1 + 10 gives
  // 57 distinct keys.
  std::set<std::string_view> keys;
  std::set<std::string_view> differing;
  std::set<std::string_view> conservative_only;
  std::set<std::string_view> aggressive_only;
  std::size_t identical = 0;
  for (const auto& [key, value] : c) {
    keys.insert(key);
    if (!a.contains(key)) conservative_only.insert(key);
    else if (a.at(key) == value) ++identical;
    else differing.insert(key);
  }
  for (const auto& [key, value] : a) {
    keys.insert(key);
    if (!c.contains(key)) aggressive_only.insert(key);
  }
  EXPECT_EQ(keys.size(), 57u);
  EXPECT_EQ(identical, 39u);
  EXPECT_EQ(differing, (std::set<std::string_view>{"ljudi", "automobil", "zrakoplov", "ići", "idem", "išao", "doći"}));
  EXPECT_EQ(conservative_only, std::set<std::string_view>{"dođem"});
  EXPECT_EQ(aggressive_only, (std::set<std::string_view>{"hoću", "neću", "jesam", "došla", "gori", "topao", "jesti",
                                                         "piti", "čuti", "znati"}));
}

TEST(IrregularForms, KeysAndValuesAreShortLowerCaseCroatian) {
  const std::set<std::string> croatian = {"č", "ć", "đ", "š", "ž"};
  const auto check = [&](std::string_view word) {
    // The limit counts bytes, not characters: "ići" has three characters but four bytes.
    EXPECT_LE(word.size(), 9u) << word;
    EXPECT_FALSE(word.empty());
    for (std::size_t i = 0; i < word.size();) {
      if (word[i] >= 'a' && word[i] <= 'z') {
        ++i;
      } else {
        // Each accented letter takes two bytes in UTF-8, so both are compared and skipped
        // together. A lone byte at the end gives a one-byte substring, which is not in the set and
        // fails.
        EXPECT_TRUE(croatian.contains(std::string(word.substr(i, 2)))) << word;
        i += 2;
      }
    }
  };
  for (const auto& row : data::IrregularFormRows) {
    check(row.key);
    // Either value may be empty in a row, but an empty key fails the check.
    if (!row.conservative.empty()) check(row.conservative);
    if (!row.aggressive.empty()) check(row.aggressive);
  }
}

// nullopt means that the lookup finds nothing, which is distinct from a form stored as itself,
// such as "brat".
struct Case {
  std::string_view form;
  std::optional<std::string_view> conservative;
  std::optional<std::string_view> aggressive;
};

// Names each case after its form in test listings.
void PrintTo(const Case& c, std::ostream* out) { *out << c.form; }

class IrregularCases : public testing::TestWithParam<Case> {};

TEST_P(IrregularCases, LooksUpWholeFormsPerMode) {
  const Case& c = GetParam();
  EXPECT_EQ(conservative.lookup(c.form), c.conservative) << c.form;
  EXPECT_EQ(aggressive.lookup(c.form), c.aggressive) << c.form;
}

// The literal with the combining caron is split because "e" is a hex digit and would otherwise be
// read as part of the escape before it.
INSTANTIATE_TEST_SUITE_P(
    Lookups, IrregularCases,
    testing::Values(Case{"ljudi", "čovjek", "ljud"}, Case{"očima", "oko", "oko"}, Case{"može", "moći", "moći"},
                    Case{"dođem", "doći", std::nullopt}, Case{"čuti", std::nullopt, "ču"},
                    Case{"automobil", "automobil", "auto"}, Case{"brat", "brat", "brat"}, Case{"oko", "oko", "oko"},
                    Case{"neće", "nehtjeti", "nehtjeti"},
                    // Only whole forms, exactly as stored, match.
                    Case{"Ljudi", std::nullopt, std::nullopt}, Case{"ljudima", std::nullopt, std::nullopt},
                    Case{"ljud", std::nullopt, std::nullopt}, Case{"braćom", std::nullopt, std::nullopt},
                    Case{"može?", std::nullopt, std::nullopt},
                    Case{"moz\xcc\x8c"
                         "e",
                         std::nullopt, std::nullopt},  // z + combining caron
                    Case{"", std::nullopt, std::nullopt}));

}  // namespace
}  // namespace korvel
