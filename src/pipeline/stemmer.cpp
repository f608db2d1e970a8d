#include "pipeline/stemmer.hpp"

#include <utility>

#include "normalise/normalise_spelling.hpp"
#include "pipeline/fast/fast_stem.hpp"
#include "pipeline/fast/fast_word.hpp"
#include "pipeline/finish_stem.hpp"
#include "pipeline/fold_case.hpp"
#include "pipeline/strip_punctuation.hpp"

#ifdef KORVEL_CHECK_FACTS
#include <cstdio>
#include <cstdlib>
#endif

namespace korvel {
namespace {

// In the builds that check them (the sanitizer and fuzzing builds), every
// fact the form carries past a stage must equal its recomputation from the
// bytes: a stage that changed the text and kept a stale fact stops the
// run here, naming itself, instead of giving a wrong stem later.
inline void check_facts([[maybe_unused]] const text::Form& form, [[maybe_unused]] const char* after) noexcept {
#ifdef KORVEL_CHECK_FACTS
  if (!form.facts_hold()) {
    std::fprintf(stderr, "korvel: a stale fact after %s, for the form \"%.*s\"\n", after, static_cast<int>(form.size()),
                 form.data());
    std::abort();
  }
#endif
}

}  // namespace

text::Form Stemmer::stem(std::string_view word) const {
  if constexpr (FastPathInStem) {
    if (fast_word_length(word.size())) {
      const FastWord read = read_fast_word(word);
      if (read.taken) {
#ifdef KORVEL_CHECK_FACTS
        // These builds hold the fast path to the staged pipeline on every
        // word they stem, and stop at the first difference.
        text::Form fast = fast_stem(read, irregular_forms_, mode_);
        check_facts(fast, "fast_stem");
        const text::Form staged = stem_staged(word);
        if (fast.view() != staged.view()) {
          std::fprintf(stderr, "korvel: the fast path gave \"%.*s\" and the stages \"%.*s\" for \"%.*s\"\n",
                       static_cast<int>(fast.size()), fast.data(), static_cast<int>(staged.size()), staged.data(),
                       static_cast<int>(word.size()), word.data());
          std::abort();
        }
        return fast;
#else
        return fast_stem(read, irregular_forms_, mode_);
#endif
      }
    }
  }
  return stem_staged(word);
}

text::Form Stemmer::stem_staged(std::string_view word) const {
  // The current form starts as the folded copy of the word; the caller's
  // text is never touched.
  text::Form current = fold_case(word);
  check_facts(current, "fold_case");

  // Normalisation sees the punctuation, so "isao," is not the dictionary's
  // "isao"; the filter runs only afterwards.
  if (auto respelt = normalise::normalise_spelling(current)) current = std::move(*respelt);
  check_facts(current, "normalise_spelling");
  strip_punctuation(current);
  check_facts(current, "strip_punctuation");

  // The irregular forms, then the affixes; the result is built in place.
  finish_stem(current, irregular_forms_, mode_);
  return current;
}

}  // namespace korvel
