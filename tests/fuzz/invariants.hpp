// What holds for every input of the pipeline, shared by the fuzzer and by
// the replay of its regression inputs in the unit tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "data/punctuation.hpp"
#include "data/unicode_case.hpp"
#include "pipeline/fast/fast_stem.hpp"
#include "pipeline/fast/fast_word.hpp"
#include "pipeline/stemmer.hpp"
#include "text/utf8.hpp"

namespace korvel::fuzzing {

// The first field in which two readings of one word differ, or an empty
// string. A word that is not taken holds nothing else.
inline std::string reading_difference(const FastWord& a, const FastWord& b) {
  if (a.taken != b.taken) return "taken";
  if (!a.taken) return {};
  if (a.low != b.low || a.high != b.high) return "the text";
  if (a.size != b.size) return "size";
  if (a.chars != b.chars) return "chars";
  if (a.keeps_case != b.keeps_case) return "keeps_case";
  if (a.symbols != b.symbols) return "symbols";
  if (a.punctuation != b.punctuation) return "punctuation";
  if (a.ascii != b.ascii) return "ascii";
  if (a.rule_letters != b.rule_letters) return "rule_letters";
  return {};
}

// Whether this build has two readers to compare: the scalar one is built
// everywhere, the SSE2 one on x86-64 unless the scalar one is asked for.
#ifdef KORVEL_FAST_PATH_SSE2
inline constexpr bool TwoReaders = true;
#else
inline constexpr bool TwoReaders = false;
#endif

// The scalar reader against the SSE2 reader, field by field, on any bytes
// (valid UTF-8 or not); what differs, or an empty string.
inline std::string readers_differ(std::string_view word) {
#ifdef KORVEL_FAST_PATH_SSE2
  const std::string field = reading_difference(read_fast_word_scalar(word), read_fast_word_sse2(word));
  if (!field.empty()) return "the scalar and SSE2 readers differ in " + field;
#else
  (void)word;
#endif
  return {};
}

// True when no character of `text` is lower-case and none of the six
// punctuation characters is in it: every key, prefix and suffix is lower
// case, so such a word (of more than one byte) passes every stage unchanged.
inline bool untouched_by_the_pipeline(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (data::is_punctuation(text[at])) return false;
    if (data::unicode_case::is_lowercase(text::decode_utf8(text, at))) return false;
  }
  return true;
}

// Checks the invariants on one word, which must be valid UTF-8, in both
// modes, and the two readers on it; returns what broke, or an empty string.
inline std::string broken_invariant(std::string_view word) {
  if (std::string differ = readers_differ(word); !differ.empty()) return differ;
  for (const StemMode mode : {StemMode::Aggressive, StemMode::Conservative}) {
    const Stemmer stemmer(mode);
    const text::Form first = stemmer.stem(word);
    const text::Form second = stemmer.stem(word);
    if (!text::is_valid_utf8(first.view())) return "the stem is not valid UTF-8";
    if (first.view() != second.view()) return "the same word gave two stems";
    if (first.view() != stemmer.stem_staged(word).view()) return "Stemmer::stem and Stemmer::stem_staged differ";
    if (const FastWord read = read_fast_word(word); read.taken) {
      const text::Form fast = fast_stem(read, IrregularForms::for_mode(mode), mode);
      if (!fast.facts_hold()) return "the fast path's stem carries a stale fact";
      if (fast.view() != first.view()) return "the fast path and the stages differ";
    }
    if (word.size() > 1 && untouched_by_the_pipeline(word) && first.view() != word) {
      return "a word with no lower-case letter and no punctuation was changed";
    }
  }
  return {};
}

}  // namespace korvel::fuzzing
