// The checks that hold the fast path to the staged pipeline on one word,
// shared by the tests over named cases, the corpus and generated words.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "data/punctuation.hpp"
#include "invariants.hpp"
#include "normalise/letter_rules.hpp"
#include "normalise/normalise_spelling.hpp"
#include "pipeline/fast/fast_stem.hpp"
#include "pipeline/fast/fast_word.hpp"
#include "pipeline/fold_case.hpp"
#include "pipeline/stemmer.hpp"
#include "text/bytes.hpp"
#include "text/utf8.hpp"

namespace korvel::testing_support {

// The word as each form of the reader reads it.
inline std::vector<FastWord> fast_readings(std::string_view word) {
  std::vector<FastWord> readings{read_fast_word_scalar(word)};
#ifdef KORVEL_FAST_PATH_SSE2
  readings.push_back(read_fast_word_sse2(word));
#endif
  return readings;
}

inline std::string text_of(const FastWord& read) {
  char bytes[16];
  text::store_bytes(bytes, read.low, 8);
  text::store_bytes(bytes + 8, read.high, 8);
  return {bytes, read.size};
}

// What differs between the fast path and the stages for `word`, or an
// empty string: the two forms of the reader against each other and
// against fold_case, the spelling against normalise_spelling, and the
// stem in both modes against Stemmer::stem_staged, with Stemmer::stem.
inline std::string check_fast_path(std::string_view word) {
  const std::string quoted = "\"" + std::string(word) + "\": ";
  const std::vector<FastWord> readings = fast_readings(word);
  const FastWord& read = readings.front();
  for (const FastWord& other : readings) {
    if (const std::string field = fuzzing::reading_difference(read, other); !field.empty()) {
      return quoted + "the scalar and vector readers differ in " + field;
    }
  }
  for (const StemMode mode : {StemMode::Aggressive, StemMode::Conservative}) {
    const Stemmer stemmer(mode);
    const text::Form staged = stemmer.stem_staged(word);
    if (stemmer.stem(word).view() != staged.view()) return quoted + "Stemmer::stem differs from stem_staged";
    if (!read.taken) continue;
    const text::Form fast = fast_stem(read, IrregularForms::for_mode(mode), mode);
    if (!fast.facts_hold()) return quoted + "the fast stem carries a stale fact";
    if (fast.view() != staged.view()) {
      return quoted + "the fast path gives \"" + std::string(fast.view()) + "\", the stages \"" +
             std::string(staged.view()) + "\"";
    }
  }
  if (!read.taken) return {};
  const text::Form folded = fold_case(word);
  if (text_of(read) != folded.view()) return quoted + "the reader lowers it as \"" + text_of(read) + "\"";
  if (read.chars != text::count_chars(folded.view()) || read.ascii != folded.is_ascii()) {
    return quoted + "the reader's character count or ASCII fact is wrong";
  }
  if (read.symbols != text::Form(folded.view()).has_symbols()) return quoted + "the reader's symbols fact is wrong";
  for (std::size_t i = 0; i < read.size; ++i) {
    const bool rule_letter = !read.keeps_case && read.ascii && normalise::may_start_rewrite(folded.view()[i]);
    if (((read.rule_letters >> i) & 1) != rule_letter) return quoted + "the reader's rule letters are wrong";
    if (((read.punctuation >> i) & 1) != data::is_punctuation(folded.view()[i]))
      return quoted + "the reader's punctuation positions are wrong";
  }
  std::optional<text::Form> respelt = normalise::normalise_spelling(folded);
  const text::Form normalised = respelt ? std::move(*respelt) : text::Form(folded.view());
  const text::Form spelt = fast_spelling(read);
  if (!spelt.facts_hold()) return quoted + "the fast spelling carries a stale fact";
  if (spelt.view() != normalised.view()) {
    return quoted + "the fast spelling gives \"" + std::string(spelt.view()) + "\", normalise_spelling \"" +
           std::string(normalised.view()) + "\"";
  }
  return {};
}

}  // namespace korvel::testing_support
