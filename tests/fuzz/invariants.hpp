// What holds for every input of the pipeline, shared by the fuzzer and by
// the replay of its regression inputs in the unit tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "data/punctuation.hpp"
#include "data/unicode_case.hpp"
#include "pipeline/fast_stem.hpp"
#include "pipeline/fast_word.hpp"
#include "pipeline/stemmer.hpp"
#include "text/utf8.hpp"

namespace korvel::fuzzing {

// True when no character of `text` is lower-case and none of the six
// punctuation characters is in it: every key, prefix and suffix is lower
// case, so such a word (of more than one byte) passes every stage unchanged.
inline bool untouched_by_the_pipeline(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (data::is_punctuation(text[at])) return false;
    if (data::unicode_case::is_lowercase(utf8::decode(text, at))) return false;
  }
  return true;
}

// Checks the invariants on one word, which must be valid UTF-8, in both
// modes; returns what broke, or an empty string.
inline std::string broken_invariant(std::string_view word) {
  for (const StemMode mode : {StemMode::Aggressive, StemMode::Conservative}) {
    const Stemmer stemmer(mode);
    const Form first = stemmer.stem(word);
    const Form second = stemmer.stem(word);
    if (!utf8::is_valid(first.view())) return "the stem is not valid UTF-8";
    if (first.view() != second.view()) return "the same word gave two stems";
    if (first.view() != stemmer.stem_staged(word).view()) return "Stemmer::stem and Stemmer::stem_staged differ";
    if (const FastWord read = read_fast_word(word); read.taken) {
      const Form fast = fast_stem(read, IrregularForms::for_mode(mode), mode);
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
