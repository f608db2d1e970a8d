// Stemmers on many threads at once give exactly what one thread gives: the
// pipeline shares nothing mutable. Run under ThreadSanitizer (the tsan
// preset) it must also give no report.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "corpus.hpp"
#include "pipeline/stemmer.hpp"

namespace korvel {
namespace {

TEST(Threads, ConcurrentStemmingMatchesOneThread) {
  std::vector<std::string> words = testing_support::read_corpus("hr-text-tokens.txt", 7);
  for (const char* word : {"Najljepsih,", "ljudi", "kuca", "ΛόγοΣ", "İstanbul", "očima,", ""}) words.emplace_back(word);

  std::vector<std::string> expected[2];
  for (int m = 0; m < 2; ++m) {
    const Stemmer stemmer(m == 0 ? StemMode::Aggressive : StemMode::Conservative);
    for (const std::string& word : words) expected[m].emplace_back(stemmer.stem(word).view());
  }

  constexpr int ThreadCount = 8;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < ThreadCount; ++t) {
    threads.emplace_back([&, t] {
      // Each thread takes both modes, starting at a different word.
      for (int m = 0; m < 2; ++m) {
        const Stemmer stemmer(m == 0 ? StemMode::Aggressive : StemMode::Conservative);
        for (std::size_t n = 0; n < words.size(); ++n) {
          const std::size_t i = (n + static_cast<std::size_t>(t) * 977) % words.size();
          if (stemmer.stem(words[i]).view() != expected[m][i]) mismatches.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace korvel
