#include "pipeline/fast_stem.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/diacritic_dictionary.hpp"
#include "data/dialect_dictionary.hpp"
#include "data/irregular_forms_table.hpp"
#include "data/letter_rule_exceptions.hpp"
#include "data/prefixes.hpp"
#include "data/punctuation.hpp"
#include "data/suffixes.hpp"
#include "normalise/letter_rules.hpp"
#include "pipeline/fast_spellings.hpp"
#include "pipeline/finish_stem.hpp"
#include "pipeline/head_filter.hpp"
#include "pipeline/strip_punctuation.hpp"
#include "text/bytes.hpp"

namespace korvel {
namespace {

// A word with no lower-case letter passes every stage with its letters as
// they are: case folding keeps it, the letter rules start only at c, s, z
// and d, and every key, prefix and suffix holds a letter a–z, which such
// a word holds none of, so nothing matches it. Only its punctuation goes.
constexpr bool holds_small_ascii(std::string_view text) {
  for (const char byte : text) {
    if (byte >= 'a' && byte <= 'z') return true;
  }
  return false;
}

template <typename Entries>
constexpr bool keys_hold_small_ascii(const Entries& entries) {
  for (const auto& entry : entries) {
    if (!holds_small_ascii(entry.key)) return false;
  }
  return true;
}

consteval bool nothing_matches_a_word_without_small_letters() {
  for (const auto& row : data::IrregularFormRows) {
    if (!holds_small_ascii(row.key)) return false;
  }
  for (const std::string_view prefix : data::Prefixes) {
    if (!holds_small_ascii(prefix)) return false;
  }
  for (const std::string_view exception : data::PrefixExceptions) {
    if (!holds_small_ascii(exception)) return false;
  }
  for (const auto& row : data::SuffixRows) {
    if (!holds_small_ascii(row.entry)) return false;
  }
  return keys_hold_small_ascii(data::DiacriticDictionary.entries()) &&
         keys_hold_small_ascii(data::DialectDictionary.entries()) &&
         keys_hold_small_ascii(data::LetterRuleExceptions.entries());
}
static_assert(nothing_matches_a_word_without_small_letters());

// No key of the spelling tables holds punctuation, so a word with some is
// no key; the letter rules then keep its punctuation characters, in their
// order, and one that was last stays last.
template <typename Entries>
constexpr bool keys_hold_no_punctuation(const Entries& entries) {
  for (const auto& entry : entries) {
    for (const char byte : entry.key) {
      if (data::is_punctuation(byte)) return false;
    }
  }
  return true;
}
static_assert(keys_hold_no_punctuation(data::DiacriticDictionary.entries()) &&
              keys_hold_no_punctuation(data::DialectDictionary.entries()) &&
              keys_hold_no_punctuation(data::LetterRuleExceptions.entries()));

// Every state of a fast word fits in the form's own buffer, so the fast
// path never allocates (and fast_stem cannot throw): the word with the
// letter rules' greatest growth, and any spelling the table gives (the
// irregular forms' values are checked where they are put in place).
static_assert(FastWordMaxBytes + normalise::max_rewrite_growth(FastWordMaxBytes) <= text::Form::InlineCapacity);

consteval bool spellings_fit() {
  for (const auto& entry : FastSpellings.entries()) {
    if (entry.value.text.size() > text::Form::InlineCapacity) return false;
  }
  return true;
}
static_assert(spellings_fit());

// The first letter of a plain-ASCII word that a letter rule rewrites, or
// its size when none does; only its c, s, z and d are looked at.
std::size_t first_rewrite(std::string_view text, const FastWord& word) noexcept {
  std::size_t consumed = 1;
  for (unsigned letters = word.rule_letters; letters != 0; letters &= letters - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(letters));
    if (!normalise::rewrite_at(text, i, consumed).empty()) return i;
  }
  return text.size();
}

// The spelling stage on the lowered word in `form`, as normalise_spelling
// gives it: the value a table holds for the whole word (a dictionary's,
// else an exception's), else the letter rules for a plain-ASCII word.
// Learns the new text's character count, and its hash when a table gave it.
void respell(text::Form& form, const FastWord& word, const HeadFilter& head) noexcept {
  const std::string_view text = form.view();
  // Most words are in no table, which their first two bytes often show.
  if (head.may_spell(word.size)) {
    if (const FastSpelling* spelling = FastSpellings.find(text, form.hash())) {
      if (spelling->unchanged) return;
      form.assign_short(spelling->text);
      form.cache_chars(spelling->chars);
      form.cache_hash(spelling->hash);
      return;
    }
  }
  if (!word.ascii) return;
  const std::size_t first = first_rewrite(text, word);
  if (first == text.size()) return;
  // The word's sixteen bytes go in at once, so that only what the rules
  // write after them is written byte by byte.
  char rewritten[FastWordMaxBytes + normalise::max_rewrite_growth(FastWordMaxBytes)];
  text::store_bytes(rewritten, word.low, 8);
  text::store_bytes(rewritten + 8, word.high, 8);
  const normalise::Rewritten written = normalise::write_rewritten_after(text, first, rewritten);
  form.assign_short({rewritten, written.bytes});
  form.cache_chars(written.chars);
  form.cache_ascii(false);
  form.cache_symbols(word.symbols);
}

}  // namespace

namespace {

// The head filter of the word's first two bytes.
const HeadFilter& word_head(const FastWord& word) noexcept {
  return head_filter(static_cast<unsigned char>(word.low), static_cast<unsigned char>(word.low >> 8));
}

text::Form spell(const FastWord& word, const HeadFilter& head) noexcept {
  // The sixteen bytes go in at once; those past the word are zero.
  text::Form form;
  form.assign_16(word.low, word.high, word.size, word.ascii, word.chars, word.symbols);
  if (!word.keeps_case) respell(form, word, head);
  return form;
}

}  // namespace

text::Form fast_spelling(const FastWord& word) noexcept { return spell(word, word_head(word)); }

text::Form fast_stem(const FastWord word, const IrregularForms& irregular, StemMode mode) noexcept {
  const HeadFilter* head = &word_head(word);
  text::Form form = spell(word, *head);
  // The punctuation goes. Nearly always it is one character at the end, which
  // the letter rules kept there; elsewhere the filter itself removes it.
  if (word.punctuation == std::uint32_t{1} << (word.size - 1)) {
    const std::size_t chars = form.chars();
    form.truncate(form.size() - 1);
    form.cache_chars(chars - 1);
  } else if (word.punctuation != 0) {
    strip_punctuation(form);
  }
  if (word.keeps_case) return form;
  // The word's own filter holds for the form unless respelling or the
  // punctuation changed its first two bytes, which is seldom.
  constexpr std::uint64_t FirstTwo = 0xFFFF;
  if (const std::uint64_t first_two = form.bytes_from(0) & FirstTwo; first_two != (word.low & FirstTwo)) {
    head = &head_filter(static_cast<unsigned char>(first_two), static_cast<unsigned char>(first_two >> 8));
  }
  finish_filtered_stem(form, irregular, mode, *head);
  return form;
}

}  // namespace korvel
