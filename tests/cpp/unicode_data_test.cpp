// The generated case tables against the Unicode Character Database itself,
// for every code point. The JSON is read here independently of the
// generator, so a fault in the generator shows as a mismatch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "data/unicode_case.hpp"

namespace korvel {
namespace {

namespace uc = data::unicode_case;
using nlohmann::json;

// One past U+10FFFF, so a vector of this size can be indexed by any code point, surrogates and
// unassigned ones included.
constexpr char32_t CodePoints = 0x110000;

char32_t hex(const json& value) { return static_cast<char32_t>(std::stoul(value.get<std::string>(), nullptr, 16)); }

json load(const std::filesystem::path& file) {
  std::ifstream in(file);
  return json::parse(in);
}

TEST(UnicodeTables, MatchTheCharacterDatabaseForEveryCodePoint) {
  const std::filesystem::path data = testing_support::test_data_dir();
  ASSERT_FALSE(data.empty());
  const std::filesystem::path folder = data / "unicode" / "16.0.0";
  for (const char* file : {"UnicodeData.json", "SpecialCasing.json", "DerivedCoreProperties.json"}) {
    ASSERT_TRUE(std::filesystem::is_regular_file(folder / file)) << "the Unicode 16.0.0 data is not at " << folder;
  }

  // Each code point its own lower case to begin with. Built by
  // emplace_back: assigning a braced list to each element trips g++ 12.4's
  // -Warray-bounds inside the standard library, a false positive.
  std::vector<std::vector<char32_t>> lower;
  lower.reserve(CodePoints);
  for (char32_t cp = 0; cp < CodePoints; ++cp) lower.emplace_back(1, cp);
  // Each document is kept in a local: a range-for over a member of a
  // returned temporary would read freed memory.
  const json unicode_data = load(folder / "UnicodeData.json");
  const json special_casing = load(folder / "SpecialCasing.json");
  const json properties = load(folder / "DerivedCoreProperties.json");
  for (const json& row : unicode_data["UnicodeData"]) {
    if (row.contains("lower")) lower[hex(row["codepoint"])] = {hex(row["lower"])};
  }
  for (const json& row : special_casing["SpecialCasing"]) {
    if (row.contains("conditions")) continue;
    std::vector<char32_t> sequence;
    for (const json& value : row["lowerSequence"]) sequence.push_back(hex(value));
    lower[hex(row["codepoint"])] = sequence;
  }

  std::vector<bool> lowercase(CodePoints), cased(CodePoints), ignorable(CodePoints);
  for (const json& row : properties["DerivedCoreProperties"]) {
    const std::string property = row["property"];
    std::vector<bool>* target = property == "Lowercase"        ? &lowercase
                                : property == "Cased"          ? &cased
                                : property == "Case_Ignorable" ? &ignorable
                                                               : nullptr;
    if (target == nullptr) continue;
    const char32_t first = hex(row["range"].front());
    const char32_t last = hex(row["range"].back());
    for (char32_t cp = first; cp <= last; ++cp) (*target)[cp] = true;
  }

  std::size_t mismatches = 0;
  for (char32_t cp = 0; cp < CodePoints; ++cp) {
    char32_t mapped[2];
    const std::size_t count = uc::to_lower(cp, mapped);
    const bool same = uc::is_lowercase(cp) == lowercase[cp] && uc::is_cased(cp) == cased[cp] &&
                      uc::is_case_ignorable(cp) == ignorable[cp] &&
                      std::vector<char32_t>(mapped, mapped + count) == lower[cp];
    if (!same && ++mismatches <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp) << ": tables say lower-case "
                    << uc::is_lowercase(cp) << ", cased " << uc::is_cased(cp) << ", case-ignorable "
                    << uc::is_case_ignorable(cp) << ", maps to U+" << static_cast<unsigned>(mapped[0])
                    << (count > 1 ? " and more" : "");
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace korvel
