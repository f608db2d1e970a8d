// FastSpellings: every whole word whose spelling a table decides, in one
// table, for the fast path: the diacritic dictionary's rows, the dialect
// dictionary's rows whose key the diacritic dictionary does not hold, and
// the letter-rule exceptions whose key neither dictionary holds. One lookup
// then does what the spelling stage does with up to three, in the same
// order of precedence. Each value carries the hash and the character count
// of the text it gives, for the irregular-forms lookup and the affix
// stages after it. It is derived from those tables when the module is
// built; a test checks it against them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/diacritic_dictionary.hpp"
#include "data/dialect_dictionary.hpp"
#include "data/letter_rule_exceptions.hpp"
#include "data/word_table.hpp"
#include "text/utf8.hpp"
#include "text/word_hash.hpp"

namespace korvel {

struct FastSpelling {
  std::string_view text;  // the spelling: the key itself when the word keeps it
  std::uint64_t hash;     // text::hash_word(text)
  std::uint8_t chars;     // characters in text
  bool unchanged;         // text is the key: the word keeps its spelling
};

namespace detail {

// The letter rules, exceptions included, read only plain-ASCII words, and
// the table below holds the exceptions for every word: it gives what the
// spelling stage gives only while no exception key reaches beyond ASCII,
// so that a word that does is never one.
consteval bool exception_keys_are_ascii() {
  for (const auto& entry : data::LetterRuleExceptions.entries()) {
    for (const char byte : entry.key) {
      if (static_cast<unsigned char>(byte) >= 0x80) return false;
    }
  }
  return true;
}
static_assert(exception_keys_are_ascii());

consteval std::size_t fast_spelling_count() {
  std::size_t count = data::DiacriticDictionary.size();
  for (const auto& entry : data::DialectDictionary.entries()) {
    count += !data::DiacriticDictionary.contains(entry.key);
  }
  for (const auto& entry : data::LetterRuleExceptions.entries()) {
    count += !data::DiacriticDictionary.contains(entry.key) && !data::DialectDictionary.contains(entry.key);
  }
  return count;
}

inline constexpr std::size_t FastSpellingCount = fast_spelling_count();

consteval FastSpelling fast_spelling_of(std::string_view key, std::string_view text) {
  return {text, text::hash_word(text), static_cast<std::uint8_t>(text::count_chars(text)), text == key};
}

consteval std::array<data::TableEntry<FastSpelling>, FastSpellingCount> fast_spelling_entries() {
  std::array<data::TableEntry<FastSpelling>, FastSpellingCount> entries{};
  std::size_t n = 0;
  for (const auto& entry : data::DiacriticDictionary.entries())
    entries[n++] = {entry.key, fast_spelling_of(entry.key, entry.value)};
  for (const auto& entry : data::DialectDictionary.entries()) {
    if (!data::DiacriticDictionary.contains(entry.key)) {
      entries[n++] = {entry.key, fast_spelling_of(entry.key, entry.value)};
    }
  }
  for (const auto& entry : data::LetterRuleExceptions.entries()) {
    if (data::DiacriticDictionary.contains(entry.key) || data::DialectDictionary.contains(entry.key)) {
      continue;
    }
    // An exception marked unchanged keeps the word as it is.
    entries[n++] = {entry.key, fast_spelling_of(entry.key, entry.value.has_value() ? *entry.value : entry.key)};
  }
  return entries;
}

}  // namespace detail

inline constexpr data::WordTable<FastSpelling, detail::FastSpellingCount> FastSpellings{
    detail::fast_spelling_entries()};

}  // namespace korvel
