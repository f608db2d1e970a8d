// Stemming an ordinary word allocates nothing: every form of a word of up
// to 64 bytes, the returned one included, fits in a Form's own buffer.
// This binary replaces the global allocation functions to count calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "pipeline/stemmer.hpp"

namespace {
std::atomic<std::size_t> allocations{0};

void* counted_allocation(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
}  // namespace

// Exported, although the build hides symbols by default: the C++ runtime's
// own calls (its sized deletes among them) must reach these too, and not a
// sanitizer's, or a block would be freed by another allocator than made it.
#define KORVEL_REPLACED [[gnu::visibility("default")]]
KORVEL_REPLACED void* operator new(std::size_t size) { return counted_allocation(size); }
KORVEL_REPLACED void* operator new[](std::size_t size) { return counted_allocation(size); }
KORVEL_REPLACED void operator delete(void* memory) noexcept { std::free(memory); }
KORVEL_REPLACED void operator delete[](void* memory) noexcept { std::free(memory); }
KORVEL_REPLACED void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
KORVEL_REPLACED void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace korvel {
namespace {

// Keeps the compiler from dropping a result it can see is unused.
void benchmark_guard(const text::Form& form) { asm volatile("" : : "r"(form.data()) : "memory"); }

// The allocations made while stemming `word` in `mode`.
std::size_t allocations_for(std::string_view word, StemMode mode) {
  const Stemmer stemmer(mode);
  const std::size_t before = allocations.load();
  {
    const text::Form stem = stemmer.stem(word);  // released before counting, as a caller would
    benchmark_guard(stem);
  }
  return allocations.load() - before;
}

std::string repeat(std::string_view unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

TEST(Allocations, NoneForWordsOfUpTo64Bytes) {
  std::vector<std::string> words = {
      "",
      "Najljepsih,",
      "kuca",
      "isao",
      "ljudi",
      "NAJVIŠE",
      "İstanbul",
      "ΛόγοΣ",
      std::string(64, 'a'),
      repeat("zdz", 21),  // the letter rules grow it the most: 63 bytes to 105
      repeat("Ⱥ", 32),    // lower-casing grows it by half: 64 bytes to 96
      repeat("İ", 32),
      repeat("ž", 32),
      repeat("?", 64),
  };
  for (const char* file : {"hr-text-tokens.txt", "hr-wordforms.txt"}) {
    for (std::string& word : testing_support::read_corpus(file)) words.push_back(std::move(word));
  }
  std::size_t checked = 0;
  for (const std::string& word : words) {
    if (word.size() > 64) continue;
    for (const StemMode mode : {StemMode::Aggressive, StemMode::Conservative}) {
      ASSERT_EQ(allocations_for(word, mode), 0u) << word;
    }
    ++checked;
  }
  EXPECT_GE(checked, 14u);
}

TEST(Allocations, ALongWordDoesAllocate) {
  // The counter works: a form too long for the buffer goes to the heap.
  EXPECT_GT(allocations_for(std::string(1000, 'a'), StemMode::Aggressive), 0u);
}

}  // namespace
}  // namespace korvel
