// The affix stages held to their tables: a plain scan of each stage's
// rules that reads every number and every entry from src/data and nothing
// from the stages (no index, no shortcut, no helper of theirs), compared
// with the stage over the corpus and over generated words. The stages skip
// work by bounds they derive from the tables; if a bound were written by
// hand instead, an edit to a row would change the scan's stems and not the
// stage's, and this test would fail.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corpus.hpp"
#include "data/prefixes.hpp"
#include "data/suffixes.hpp"
#include "pipeline/strip_prefix.hpp"
#include "pipeline/strip_suffixes.hpp"

namespace korvel {
namespace {

// Sanitizer builds take every few words of the biggest list.
#ifdef KORVEL_SANITIZED_TESTS
constexpr std::size_t FullListStride = 7;
#else
constexpr std::size_t FullListStride = 1;
#endif

// Characters of valid UTF-8: the bytes that are not continuations.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

std::string_view scan_prefix(std::string_view form) {
  for (const std::string_view exception : data::PrefixExceptions) {
    if (form == exception) return form;
  }
  for (const std::string_view prefix : data::Prefixes) {
    if (!form.starts_with(prefix)) continue;
    const std::string_view rest = form.substr(prefix.size());
    if (characters(rest) >= data::MinPrefixRemainder) return rest;
  }
  return form;
}

std::string_view scan_suffixes(std::string_view form, StemMode mode) {
  const bool conservative = mode == StemMode::Conservative;
  for (bool removed = true; removed;) {
    removed = false;
    for (const data::SuffixRow& row : data::SuffixRows) {
      if (conservative && row.lists == data::SuffixLists::AggressiveOnly) continue;
      if (!form.ends_with(row.entry)) continue;
      const std::string_view stem = form.substr(0, form.size() - row.entry.size());
      const std::size_t chars = characters(stem);
      if (chars < (conservative ? data::ConservativeMinStem : row.aggressive_min_stem)) continue;
      if (chars < row.guard.min_stem) continue;
      if (row.guard.not_after_vrem && stem == data::NotAfterVremStem) continue;
      form = stem;
      removed = true;
      break;
    }
  }
  return form;
}

// Compares both stages with their scans on every form; reports the first
// few differences.
void expect_stages_follow_the_tables(const std::vector<std::string>& forms, const std::string& source) {
  std::size_t differences = 0;
  const auto differ = [&](const std::string& form, std::string_view what, std::string_view stage,
                          std::string_view scan) {
    if (++differences <= 10) {
      ADD_FAILURE() << source << ": " << what << " of \"" << form << "\": the stage gives \"" << stage
                    << "\", the table \"" << scan << "\"";
    }
  };
  for (const std::string& form : forms) {
    if (const std::string_view stage = strip_prefix(form), scan = scan_prefix(form); stage != scan) {
      differ(form, "the prefix", stage, scan);
    }
    for (const StemMode mode : {StemMode::Aggressive, StemMode::Conservative}) {
      const std::string_view stage = strip_suffixes(form, mode);
      const std::string_view scan = scan_suffixes(form, mode);
      if (stage != scan)
        differ(form, mode == StemMode::Aggressive ? "the aggressive suffixes" : "the conservative suffixes", stage,
               scan);
    }
  }
  EXPECT_EQ(differences, 0u) << source << ", " << forms.size() << " forms";
}

TEST(AffixStagesFollowTheTables, OnTheCorpus) {
  for (const char* list : {"hr-text-tokens.txt", "hr-wordforms.txt"}) {
    expect_stages_follow_the_tables(testing_support::read_corpus(list), list);
  }
  expect_stages_follow_the_tables(testing_support::read_corpus("hr-wordforms-full.txt", FullListStride),
                                  "hr-wordforms-full.txt");
}

// The letters of every prefix and suffix, each a whole character.
std::vector<std::string> table_letters() {
  std::set<std::string> letters;
  const auto add = [&](std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = at + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      letters.emplace(text.substr(at, end - at));
      at = end;
    }
  };
  for (const std::string_view prefix : data::Prefixes) add(prefix);
  for (const data::SuffixRow& row : data::SuffixRows) add(row.entry);
  return {letters.begin(), letters.end()};
}

// Every form of up to four of the tables' letters: the short forms where
// the bounds decide (no prefix or suffix comes off them as the tables
// stand), and where an edit to a minimum shows first.
TEST(AffixStagesFollowTheTables, OnEveryShortFormOfTheTablesLetters) {
  const std::vector<std::string> letters = table_letters();
  std::vector<std::string> forms{""};
  for (std::size_t from = 0, length = 1; length <= 4; ++length) {
    const std::size_t to = forms.size();
    for (std::size_t i = from; i < to; ++i) {
      for (const std::string& letter : letters) forms.push_back(forms[i] + letter);
    }
    from = to;
  }
  expect_stages_follow_the_tables(forms, "short forms");
}

// Prefix, stem, then one or two suffixes, over stems at the edges of the
// minimum lengths and guards; and random forms of the tables' letters.
TEST(AffixStagesFollowTheTables, OnComposedAndRandomForms) {
  std::vector<std::string_view> prefixes{""};
  for (const std::string_view prefix : data::Prefixes) prefixes.push_back(prefix);
  std::vector<std::string_view> suffixes{""};
  for (const data::SuffixRow& row : data::SuffixRows) suffixes.push_back(row.entry);
  std::vector<std::string> forms;
  for (const std::string_view prefix : prefixes) {
    for (const char* stem : {"", "a", "ć", "kr", "ša", "grad", "vrem", "društ", "društv", "prijatelj"}) {
      for (const std::string_view first : suffixes) {
        for (const std::string_view second : suffixes) {
          forms.push_back(std::string(prefix) + stem + std::string(first) + std::string(second));
        }
      }
    }
  }
  const std::vector<std::string> letters = table_letters();
  std::mt19937 random(20260611);
  for (int n = 0; n < 200000; ++n) {
    std::string form;
    for (auto length = random() % 16; length > 0; --length) form += letters[random() % letters.size()];
    forms.push_back(form);
  }
  expect_stages_follow_the_tables(forms, "composed and random forms");
}

}  // namespace
}  // namespace korvel
