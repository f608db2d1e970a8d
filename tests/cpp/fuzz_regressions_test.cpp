// Replays the inputs the fuzzers found or that guard known edge cases
// (tests/fuzz/regressions), checking the same invariants as the fuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "invariants.hpp"

namespace korvel {
namespace {

TEST(FuzzRegressions, EveryInputKeepsTheInvariants) {
  const std::filesystem::path folder = KORVEL_FUZZ_REGRESSIONS_DIR;
  std::size_t replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string word((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text::is_valid_utf8(word)) continue;  // the boundary never passes it on
    EXPECT_EQ(fuzzing::broken_invariant(word), "") << entry.path();
    ++replayed;
  }
  EXPECT_GT(replayed, 0u) << "no regression inputs in " << folder;
}

TEST(FuzzInvariants, HoldOnWordsWithoutLowerCase) {
  for (const char* word : {"EU", "BRAĆA", "NAJVIŠE", "2024", "İ", "\u212A", "Č", "GRADOVI", "DŽEP"}) {
    EXPECT_EQ(fuzzing::broken_invariant(word), "") << word;
  }
  EXPECT_TRUE(fuzzing::untouched_by_the_pipeline("BRAĆA"));
  EXPECT_FALSE(fuzzing::untouched_by_the_pipeline("BRAĆA,"));
  EXPECT_FALSE(fuzzing::untouched_by_the_pipeline("Braća"));
}

}  // namespace
}  // namespace korvel
