// A set of words made from the tables themselves, through the fast path
// and the stages alike: every key of every table as it is, with a punctuation character
// and in capitals, and composed words, prefix × stem × suffix × punctuation, over
// stems built from the letters the rules read. The run checks each word
// as the corpus test does, then that the words it took reached every
// prefix and suffix row, both ways of every guard, every reachable
// dictionary and exception row, and every letter rule.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/diacritic_dictionary.hpp"
#include "data/dialect_dictionary.hpp"
#include "data/irregular_forms_table.hpp"
#include "data/letter_rule_exceptions.hpp"
#include "data/prefixes.hpp"
#include "data/punctuation.hpp"
#include "data/suffixes.hpp"
#include "fast_path_checks.hpp"
#include "normalise/letter_rules.hpp"
#include "normalise/normalise_spelling.hpp"
#include "pipeline/fast/fast_word.hpp"
#include "pipeline/fold_case.hpp"
#include "pipeline/irregular_forms.hpp"
#include "pipeline/strip_prefix.hpp"
#include "pipeline/strip_punctuation.hpp"
#include "text/utf8.hpp"

namespace korvel {
namespace {

// Sanitizer builds take every few of the two-letter stems, so that the run
// stays within a minute there too; the reach is asserted in every build.
#ifdef KORVEL_SANITIZED_TESTS
constexpr std::size_t PairStride = 3;
#else
constexpr std::size_t PairStride = 1;
#endif

// The capital of a lower-case letter the tables use (ASCII or Croatian).
std::string upper(std::string_view word) {
  std::string out;
  for (std::size_t at = 0; at < word.size();) {
    char32_t cp = text::decode_utf8(word, at);
    if (cp >= 'a' && cp <= 'z') cp -= 'a' - 'A';
    if (cp == 0x010D || cp == 0x0107 || cp == 0x0111 || cp == 0x0161 || cp == 0x017E) --cp;
    char bytes[4];
    out.append(bytes, text::encode_utf8(cp, bytes));
  }
  return out;
}

std::string capitalised(std::string_view word) {
  if (word.empty()) return {};
  std::size_t first = 0;
  (void)text::decode_utf8(word, first);
  return upper(word.substr(0, first)) + std::string(word.substr(first));
}

// The words: keys, then composed words.
std::vector<std::string> generated_words() {
  std::vector<std::string> keys;
  for (const auto& entry : data::DiacriticDictionary.entries()) keys.emplace_back(entry.key);
  for (const auto& entry : data::DialectDictionary.entries()) keys.emplace_back(entry.key);
  for (const auto& entry : data::LetterRuleExceptions.entries()) keys.emplace_back(entry.key);
  for (const auto& row : data::IrregularFormRows) keys.emplace_back(row.key);
  for (const std::string_view word : data::PrefixExceptions) keys.emplace_back(word);
  std::vector<std::string> words;
  for (const std::string& key : keys) {
    for (const std::string& variant : {key, capitalised(key), upper(key)}) {
      words.push_back(variant);
      for (const char p : data::PunctuationSet) words.push_back(variant + p);
    }
  }

  // Stems: every letter the tables use, every pair of the letters the
  // letter rules read and write around, and stems at the guards' edges.
  std::set<std::string> letters;
  const auto add_letters = [&](std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t start = at;
      (void)text::decode_utf8(text, at);
      letters.emplace(text.substr(start, at - start));
    }
  };
  for (const std::string& key : keys) add_letters(key);
  for (const auto& row : data::SuffixRows) add_letters(row.entry);
  std::vector<std::string> stems(letters.begin(), letters.end());
  constexpr std::string_view RuleLetters = "cszdjeiukbvar";
  std::size_t pairs = 0;
  for (const char a : RuleLetters) {
    for (const char b : RuleLetters) {
      if (pairs++ % PairStride == 0) stems.push_back(std::string{a, b});
    }
  }
  for (const char* stem : {"vrem", "kr", "grad", "prijatelj", "sesir", "zdz", "čov", "društv", "nj", "sekir"}) {
    stems.emplace_back(stem);
  }

  std::vector<std::string_view> prefixes{""};
  for (const std::string_view prefix : data::Prefixes) prefixes.push_back(prefix);
  std::vector<std::string_view> suffixes{""};
  for (const auto& row : data::SuffixRows) suffixes.push_back(row.entry);
  std::size_t composed = 0;
  for (const std::string_view prefix : prefixes) {
    for (const std::string& stem : stems) {
      for (const std::string_view suffix : suffixes) {
        const std::string word = std::string(prefix) + stem + std::string(suffix);
        for (const std::string& variant : {word, word + data::PunctuationSet[composed % data::PunctuationSet.size()]}) {
          ++composed;
          words.push_back(composed % 11 == 0 ? capitalised(variant) : variant);
        }
      }
    }
  }
  return words;
}

// What the words the fast path takes reach, worked out with the stages.
struct Reach {
  std::set<std::string, std::less<>> prefixes;
  bool prefix_exception = false;
  bool prefix_fall_through = false;                     // a later prefix cut after an earlier one was refused
  std::set<std::pair<int, std::string_view>> suffixes;  // (mode, entry) cut first
  std::set<std::pair<data::SuffixGuard, bool>> guards;  // (guard, allowed)
  std::set<std::string_view> diacritic;                 // dictionary keys answered
  std::set<std::string_view> dialect;
  std::set<std::string_view> exceptions;                 // letter-rule exception keys answered
  std::set<std::string> rules;                           // a letter and the one after it, rewritten
  std::set<std::pair<int, std::string_view>> irregular;  // (mode, key) answered
};

bool guard_allows(data::SuffixGuard guard, std::string_view stem, std::size_t chars) {
  return chars >= guard.min_stem && !(guard.not_after_vrem && stem == "vrem");
}

template <std::size_t N>
void record_first_suffix(const std::array<data::Suffix, N>& list, int mode, std::string_view form, Reach& reach) {
  const std::size_t chars = text::count_chars(form);
  for (const data::Suffix& suffix : list) {
    if (!form.ends_with(suffix.entry)) continue;
    const std::string_view stem = form.substr(0, form.size() - suffix.entry.size());
    const std::size_t stem_chars = chars - suffix.chars;
    if (stem_chars < suffix.min_stem) continue;
    const bool allowed = guard_allows(suffix.guard, stem, stem_chars);
    reach.guards.insert({suffix.guard, allowed});
    if (!allowed) continue;
    reach.suffixes.insert({mode, suffix.entry});
    return;
  }
}

void record(std::string_view word, Reach& reach) {
  const text::Form folded = fold_case(word);
  const std::string_view text = folded.view();
  if (const std::string_view* value = normalise::dictionary_spelling(text, folded.hash())) {
    for (const auto& entry : data::DiacriticDictionary.entries()) {
      if (entry.key == text) reach.diacritic.insert(entry.key);
    }
    if (data::DiacriticDictionary.find(text) == nullptr) {
      for (const auto& entry : data::DialectDictionary.entries()) {
        if (entry.key == text) reach.dialect.insert(entry.key);
      }
    }
    (void)value;
  } else if (folded.is_ascii()) {
    if (const auto* exception = data::LetterRuleExceptions.find(text)) {
      (void)exception;
      for (const auto& entry : data::LetterRuleExceptions.entries()) {
        if (entry.key == text) reach.exceptions.insert(entry.key);
      }
    } else {
      for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t consumed = 1;
        if (!normalise::rewrite_at(text, i, consumed).empty()) {
          const char next = i + 1 < text.size() ? text[i + 1] : '$';
          reach.rules.insert(std::string{text[i], next} + (i == 0 ? "^" : ""));
          i += consumed - 1;
        }
      }
    }
  }
  std::optional<text::Form> respelt = normalise::normalise_spelling(folded);
  text::Form form = respelt ? std::move(*respelt) : text::Form(folded.view());
  strip_punctuation(form);
  for (const StemMode mode : {StemMode::Aggressive, StemMode::Conservative}) {
    if (IrregularForms::for_mode(mode).lookup(form.view())) reach.irregular.insert({static_cast<int>(mode), {}});
  }
  for (const auto& row : data::IrregularFormRows) {
    if (row.key == form.view()) reach.irregular.insert({0, row.key});
  }
  const std::string_view whole = form.view();
  for (const std::string_view exception : data::PrefixExceptions) reach.prefix_exception |= whole == exception;
  const std::string_view rest = strip_prefix(whole);
  if (rest.size() != whole.size()) {
    const std::string_view cut = whole.substr(0, whole.size() - rest.size());
    reach.prefixes.emplace(cut);
    for (const std::string_view prefix : data::Prefixes) {
      if (prefix == cut) break;
      reach.prefix_fall_through |= whole.starts_with(prefix);
    }
  }
  record_first_suffix(data::AggressiveSuffixes, 0, rest, reach);
  record_first_suffix(data::ConservativeSuffixes, 1, rest, reach);
}

template <std::size_t N>
void expect_every_unshadowed_row(const std::array<data::Suffix, N>& list, int mode, const Reach& reach) {
  for (std::size_t r = 0; r < N; ++r) {
    const data::Suffix& row = list[r];
    bool shadowed = false;
    for (std::size_t e = 0; e < r && !shadowed; ++e) {
      const data::Suffix& earlier = list[e];
      shadowed = row.entry.ends_with(earlier.entry) && earlier.guard == data::NoGuard &&
                 earlier.min_stem <= row.min_stem + row.chars - earlier.chars;
    }
    EXPECT_EQ(reach.suffixes.contains({mode, row.entry}), !shadowed)
        << (mode == 0 ? "aggressive " : "conservative ") << row.entry;
  }
}

TEST(GeneratedWords, AgreeAndReachEveryRow) {
  const std::vector<std::string> words = generated_words();
  Reach reach;
  std::size_t failures = 0;
  std::size_t taken = 0;
  for (const std::string& word : words) {
    const std::string broken = testing_support::check_fast_path(word);
    if (!broken.empty() && ++failures <= 10) ADD_FAILURE() << broken;
    if (!read_fast_word(word).taken) continue;
    ++taken;
    record(word, reach);
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_GT(taken, words.size() / 2);
  RecordProperty("words", static_cast<int>(words.size()));
  RecordProperty("taken", static_cast<int>(taken));

  for (const std::string_view prefix : data::Prefixes) EXPECT_TRUE(reach.prefixes.contains(prefix)) << prefix;
  EXPECT_TRUE(reach.prefix_exception);
  EXPECT_TRUE(reach.prefix_fall_through);
  // A row is never cut when an earlier row of its list is an ending of it
  // that takes any stem it leaves, unguarded; every other row is.
  expect_every_unshadowed_row(data::AggressiveSuffixes, 0, reach);
  expect_every_unshadowed_row(data::ConservativeSuffixes, 1, reach);
  for (const data::SuffixRow& row : data::SuffixRows) {
    if (row.guard == data::NoGuard) continue;
    EXPECT_TRUE(reach.guards.contains({row.guard, true})) << row.entry;
    EXPECT_TRUE(reach.guards.contains({row.guard, false})) << row.entry;
  }
  // A dialect row whose key the diacritic dictionary also holds is never
  // reached, by design; every other row is.
  for (const auto& entry : data::DiacriticDictionary.entries()) EXPECT_TRUE(reach.diacritic.contains(entry.key));
  for (const auto& entry : data::DialectDictionary.entries()) {
    const bool shadowed = data::DiacriticDictionary.find(entry.key) != nullptr;
    EXPECT_EQ(reach.dialect.contains(entry.key), !shadowed) << entry.key;
  }
  // An exception key with a capital is never reached (case folding lowers
  // it first), nor one a dictionary holds.
  for (const auto& entry : data::LetterRuleExceptions.entries()) {
    const bool unreachable = fold_case(entry.key).view() != entry.key ||
                             normalise::dictionary_spelling(entry.key, text::hash_word(entry.key)) != nullptr;
    EXPECT_EQ(reach.exceptions.contains(entry.key), !unreachable) << entry.key;
  }
  for (const char* rule : {"dj", "dz", "ce", "ci", "cu", "sk", "si", "se^", "zb", "zv", "zd"}) {
    EXPECT_TRUE(reach.rules.contains(rule) || reach.rules.contains(std::string(rule) + "^")) << rule;
  }
  EXPECT_TRUE(reach.irregular.contains({0, {}}));
  EXPECT_TRUE(reach.irregular.contains({1, {}}));
  // A key the spelling stage rewrites ("psi" becomes "pši") is looked up
  // only when a dictionary gives it ("deca" gives "djeca").
  for (const auto& row : data::IrregularFormRows) {
    bool given = !normalise::normalise_spelling(row.key).has_value();
    for (const auto& entry : data::DiacriticDictionary.entries()) given |= entry.value == row.key;
    for (const auto& entry : data::DialectDictionary.entries()) given |= entry.value == row.key;
    EXPECT_EQ(reach.irregular.contains({0, row.key}), given) << row.key;
  }
}

}  // namespace
}  // namespace korvel
