/*
 * Pins the contents and lookups of three constexpr-style word tables: the diacritic dictionary,
 * the dialect dictionary and the letter-rule exceptions. The shape tests walk a table's entries
 * and compare exact totals and key sets, so adding or removing a row means updating the numbers
 * here too. The lookup tests run whole forms and near misses through find. The key rule and the
 * alphabet check are written out locally, which lets a wrong key show up as a mismatch instead of
 * being derived the same way twice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/diacritic_dictionary.hpp"
#include "data/dialect_dictionary.hpp"
#include "data/letter_rule_exceptions.hpp"

namespace korvel {
namespace {

using data::DiacriticDictionary;
using data::DialectDictionary;

// The key rule, written out here on its own: č ć → c, š → s, ž → z, đ → d.
std::string plain(std::string_view spelling) {
  std::string key;
  for (std::size_t i = 0; i < spelling.size(); ++i) {
    // The accented letters are two bytes each in UTF-8, so a two-byte window matches a whole
    // letter; at the last byte substr gives just one byte, which matches none of them.
    const std::string_view letter = spelling.substr(i, 2);
    if (letter == "č" || letter == "ć") key += 'c';
    else if (letter == "š") key += 's';
    else if (letter == "ž") key += 'z';
    else if (letter == "đ") key += 'd';
    else {
      key += spelling[i];
      continue;
    }
    // Steps over the letter's second byte; without it that byte would be copied into the key. So
    // "išao", five bytes, gives "isao".
    ++i;
  }
  return key;
}

// True when the word is made only of single bytes from `ascii` and two-byte letters from `others`.
// An empty word passes, so callers that forbid one check for it separately.
bool only(std::string_view word, std::string_view ascii, const std::set<std::string_view>& others = {}) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii.find(word[i]) != std::string_view::npos) continue;
    if (!others.contains(word.substr(i, 2))) return false;
    ++i;
  }
  return true;
}

constexpr std::string_view Lower = "abcdefghijklmnopqrstuvwxyz";
const std::set<std::string_view> Croatian = {"č", "ć", "š", "ž", "đ"};

// Turns a miss into text so that a failed expectation prints both sides readably; the parentheses
// keep it apart from a lower-case word.
std::string_view lookup(const auto& table, std::string_view key) {
  const auto* value = table.find(key);
  return value != nullptr ? *value : "(none)";
}

TEST(DiacriticDictionary, HasItsShape) {
  const auto entries = DiacriticDictionary.entries();
  ASSERT_EQ(entries.size(), 949u);
  std::set<std::string_view> keys;
  std::set<std::string_view> values;
  std::size_t changing = 0;
  for (const auto& [key, value] : entries) {
    keys.insert(key);
    values.insert(value);
    EXPECT_TRUE(!key.empty() && key.size() <= 11 && only(key, Lower)) << key;
    EXPECT_TRUE(only(value, Lower, Croatian)) << value;
    if (key != value) {
      ++changing;
      // "kui" is the one key the rule cannot produce: its value "kuš" would give "kus", which the
      // lookup test expects to be absent.
      if (key != "kui") {
        EXPECT_EQ(key, plain(value)) << value;
      }
    }
    // Compares addresses, not text: the lookup must land on this very entry, so a second entry
    // with the same key would fail here.
    EXPECT_EQ(DiacriticDictionary.find(key), &value);
  }
  // The 288 restored spellings counted by letter below, plus "kui"; the other 660 entries are the
  // unchanged words, 949 in all.
  EXPECT_EQ(changing, 289u);
  EXPECT_EQ(keys.size(), 949u);
  // No two keys share a value, so a restored spelling never coincides with another entry's result.
  EXPECT_EQ(values.size(), 949u);
  EXPECT_EQ(lookup(DiacriticDictionary, "kui"), "kuš");
}

// The lists are kept in the order of their keys, grouped by first letter;
// checking both catches a slip in the data that a count alone would miss.
void expect_sorted_groups(const std::vector<std::string>& keys, const std::map<char, std::size_t>& groups) {
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // Sorting alone accepts equal neighbours, and in a sorted list duplicates are always neighbours,
  // so this rules them out.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  std::map<char, std::size_t> counted;
  for (const std::string& key : keys) ++counted[key[0]];
  EXPECT_EQ(counted, groups);
}

TEST(DiacriticDictionary, ListsAreInKeyOrderAndGroupSizes) {
  std::vector<std::string> restored;
  // The order is that of the plain keys, not of the spellings: compared as bytes, "č" would sort
  // after "z".
  for (const std::string_view spelling : data::RestoredSpellings) restored.push_back(plain(spelling));
  expect_sorted_groups(restored, {{'b', 2},
                                  {'c', 36},
                                  {'d', 19},
                                  {'g', 4},
                                  {'i', 5},
                                  {'j', 5},
                                  {'k', 15},
                                  {'l', 5},
                                  {'m', 9},
                                  {'n', 24},
                                  {'o', 10},
                                  {'p', 36},
                                  {'r', 10},
                                  {'s', 36},
                                  {'t', 15},
                                  {'u', 6},
                                  {'v', 11},
                                  {'z', 40}});
  std::vector<std::string> unchanged(std::begin(data::UnchangedWords), std::end(data::UnchangedWords));
  expect_sorted_groups(unchanged, {{'a', 4},  {'b', 19}, {'c', 15}, {'d', 30}, {'f', 6},  {'g', 25}, {'h', 6},
                                   {'i', 31}, {'j', 30}, {'k', 35}, {'l', 13}, {'m', 52}, {'n', 76}, {'o', 43},
                                   {'p', 82}, {'r', 19}, {'s', 67}, {'t', 39}, {'u', 19}, {'v', 22}, {'z', 27}});
}

TEST(DiacriticDictionary, LooksUpWholeFormsOnly) {
  // The misses cover a capital, trailing punctuation, a form one letter short or long, and a
  // spelling that already has its diacritic.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"isao", "išao"},   {"nece", "neće"},    {"takoder", "također"}, {"dz", "dž"},      {"kui", "kuš"},
      {"gdje", "gdje"},   {"zbog", "zbog"},    {"cesta", "cesta"},     {"lepa", "lepa"},  {"lepi", "lepi"},
      {"lik", "lik"},     {"kus", "(none)"},   {"Isao", "(none)"},     {"isa", "(none)"}, {"isao,", "(none)"},
      {"išao", "(none)"}, {"isaoo", "(none)"}, {"", "(none)"}};
  for (const auto& [form, value] : cases) EXPECT_EQ(lookup(DiacriticDictionary, form), value) << form;
}

TEST(DialectDictionary, HasItsShape) {
  const auto entries = DialectDictionary.entries();
  ASSERT_EQ(entries.size(), 62u);
  std::set<std::string_view> keys;
  std::set<std::string_view> with_diacritic;
  std::set<std::string_view> to_itself;
  for (const auto& [key, value] : entries) {
    keys.insert(key);
    EXPECT_TRUE(only(key, Lower, Croatian)) << key;
    // Counts characters by skipping continuation bytes, since these keys may hold diacritics:
    // "reč" is four bytes but three characters, just at the minimum.
    const std::size_t chars = static_cast<std::size_t>(
        std::count_if(key.begin(), key.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    EXPECT_TRUE(chars >= 3 && chars <= 8) << key;
    if (!only(key, Lower)) with_diacritic.insert(key);
    if (key == value) to_itself.insert(key);
  }
  EXPECT_EQ(keys.size(), 62u);
  EXPECT_EQ(with_diacritic, (std::set<std::string_view>{"cviće", "reč", "već", "živeti"}));
  EXPECT_EQ(to_itself, (std::set<std::string_view>{"isto", "sin", "već"}));

  std::set<std::string_view> shared;
  for (const std::string_view key : keys) {
    if (DiacriticDictionary.find(key) != nullptr) {
      shared.insert(key);
      // A key in both tables must map to itself in the diacritic one, so looking there first still
      // leaves the dialect key intact: "lepa" stays "lepa", and the dialect table then gives
      // "lijepa".
      EXPECT_EQ(lookup(DiacriticDictionary, key), key);
    }
  }
  EXPECT_EQ(shared, (std::set<std::string_view>{"isto", "lepa", "lepi", "lik", "sin"}));
}

TEST(DialectDictionary, LooksUpWholeFormsOnly) {
  // Several keys may share a value here, as "lep", "lip" and "ljep" do. Keys keep their
  // diacritics, so "reč" is found and "rec" is not.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"covek", "čovjek"}, {"devojka", "djevojka"}, {"divojka", "djevojka"}, {"lep", "lijep"},     {"lip", "lijep"},
      {"ljep", "lijep"},   {"dete", "dijete"},      {"dite", "dijete"},      {"mleko", "mlijeko"}, {"mliko", "mlijeko"},
      {"reč", "riječ"},    {"živeti", "živjeti"},   {"lepa", "lijepa"},      {"sin", "sin"},       {"isto", "isto"},
      {"već", "već"},      {"rec", "(none)"},       {"ziveti", "(none)"},    {"Covek", "(none)"},  {"cvij", "(none)"},
      {"", "(none)"}};
  for (const auto& [form, value] : cases) EXPECT_EQ(lookup(DialectDictionary, form), value) << form;
}

TEST(LetterRuleExceptions, HasItsRows) {
  const auto entries = data::LetterRuleExceptions.entries();
  ASSERT_EQ(entries.size(), 20u);
  std::set<std::string_view> unchanged;
  for (const auto& [key, result] : entries) {
    // An entry without a result marks a word listed as unchanged, which differs from a word that
    // is not in the table at all.
    if (!result) unchanged.insert(key);
  }
  EXPECT_EQ(unchanged, (std::set<std::string_view>{"test", "kuca", "zagreb", "Cesalj", "stanovi"}));
  // Lookup is case-sensitive, and "Cesalj" is found although it carries no result; a caller has to
  // test the pointer before the result.
  EXPECT_NE(data::LetterRuleExceptions.find("Cesalj"), nullptr);
  EXPECT_EQ(data::LetterRuleExceptions.find("cesalj"), nullptr);
}

}  // namespace
}  // namespace korvel
