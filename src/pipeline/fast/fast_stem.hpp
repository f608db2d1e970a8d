// The fast path: the whole pipeline in one pass for the words that
// read_fast_word takes, giving what Stemmer::stem_staged gives for them.
#pragma once

#include "pipeline/fast/fast_word.hpp"
#include "pipeline/irregular_forms.hpp"
#include "pipeline/stem_mode.hpp"
#include "text/form.hpp"

namespace korvel {

// The word after case folding and spelling normalisation, as fold_case
// and normalise_spelling leave it: a punctuation character that was last
// still last.
[[nodiscard]] text::Form fast_spelling(const FastWord& word) noexcept;

// The stem of a word read by read_fast_word and taken (word.taken), with
// the irregular forms and the mode of the call. Never allocates.
[[nodiscard]] text::Form fast_stem(FastWord word, const IrregularForms& irregular, StemMode mode) noexcept;

}  // namespace korvel
