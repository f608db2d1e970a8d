// The last three stages of the pipeline, in their order, written once for
// the staged pipeline and the fast path alike.
#pragma once

#include "pipeline/fast/head_filter.hpp"
#include "pipeline/irregular_forms.hpp"
#include "pipeline/stem_mode.hpp"
#include "text/form.hpp"

namespace korvel {

// Finishes the stem in `current`, the form as the punctuation filter left
// it: an irregular form is answered from the table at once and no affix
// stage runs on it; otherwise at most one prefix goes, then the suffixes.
// Never allocates.
void finish_stem(text::Form& current, const IrregularForms& irregular, StemMode mode) noexcept;

// The same, for the fast path: the irregular-forms lookup and the prefix
// stage are passed over where `head`, the head filter of the form's first
// two bytes, says they can only miss.
void finish_filtered_stem(text::Form& current, const IrregularForms& irregular, StemMode mode,
                          const HeadFilter& head) noexcept;

}  // namespace korvel
