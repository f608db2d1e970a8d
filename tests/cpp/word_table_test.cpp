/*
 * Checks the table lookup at two levels: the comparison of four 16-bit lanes in one 64-bit word,
 * against fixed results, and then find() on five real tables. For the tables, a plain scan of the
 * entries decides what each altered key should give.
 */
#include "data/word_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/diacritic_dictionary.hpp"
#include "data/dialect_dictionary.hpp"
#include "data/irregular_forms_table.hpp"
#include "data/letter_rule_exceptions.hpp"
#include "text/ascii.hpp"

namespace korvel::data {
namespace {

TEST(WordTable, FourFingerprintsAreComparedAtOnce) {
  struct Case {
    std::uint64_t lanes;
    std::uint16_t value;
    // The top bit of each lane equal to value, lane 0 being the lowest 16 bits: in
    // 0x0004000300020001 the value 3 is in lane 2, so bit 47 is set.
    std::uint64_t expected;
  };
  for (const Case& c : {
           Case{0x0000000000000000, 0x0001, 0},
           Case{0x0004000300020001, 0x0003, 0x0000800000000000},
           Case{0x0001000100010001, 0x0001, 0x8000800080008000},
           Case{0x8000FFFF7FFF0001, 0xFFFF, 0x0000800000000000},
           Case{0x8000FFFF7FFF0001, 0x8000, 0x8000000000000000},
           Case{0x8000FFFF7FFF0001, 0x7FFF, 0x0000000080000000},
           Case{0x00FF00FE01000001, 0x0100, 0x0000000080000000},
       }) {
    EXPECT_EQ(text::lanes_equal16(c.lanes, c.value), c.expected) << std::hex << c.lanes << " " << c.value;
  }
}

// Every key finds its own entry, and a key changed by one byte, cut short
// or made longer finds only an entry with exactly that key.
template <typename Table>
void expect_exact(const Table& table) {
  for (const auto& entry : table.entries()) {
    const std::string key(entry.key);
    // Compares addresses, so two entries with the same key would fail here for at least one of
    // them.
    EXPECT_EQ(table.find(key), &entry.value) << key;
    std::vector<std::string> near = {key + "a", key.substr(0, key.size() - 1)};
    for (std::size_t i = 0; i < key.size(); ++i) {
      std::string changed = key;
      // Flipping the lowest bit keeps the length and can produce another real key, as 'b' becomes
      // 'c'; hence the scan below instead of expecting null.
      changed[i] = static_cast<char>(changed[i] ^ 0x01);
      near.push_back(changed);
    }
    for (const std::string& other : near) {
      const typename Table::Entry* same = nullptr;
      for (const auto& candidate : table.entries()) {
        if (candidate.key == other) same = &candidate;
      }
      EXPECT_EQ(table.find(other), same ? &same->value : nullptr) << key << " changed to " << other;
    }
  }
}

TEST(WordTable, LooksUpExactlyTheKeysOfEveryTable) {
  expect_exact(DiacriticDictionary);
  expect_exact(DialectDictionary);
  expect_exact(LetterRuleExceptions);
  expect_exact(ConservativeIrregularForms);
  expect_exact(AggressiveIrregularForms);
}

}  // namespace
}  // namespace korvel::data
