// The last three stages of the pipeline, in their order, written once for
// the staged pipeline and the fast path alike.
#pragma once

#include <cstdint>

#include "pipeline/irregular_forms.hpp"
#include "pipeline/stem_mode.hpp"
#include "text/form.hpp"

namespace korvel {

// Finishes the stem in `current`, the form as the punctuation filter left
// it: an irregular form is answered from the table at once and no affix
// stage runs on it; otherwise at most one prefix goes, then the suffixes.
// Never allocates.
void finish_stem(text::Form& current, const IrregularForms& irregular, StemMode mode) noexcept;

// The same for a caller that already knows something of the form: whether
// it can be an irregular form at all (`may_be_irregular`), and which
// prefixes it can start with (`prefixes`, bit i for data::Prefixes[i]). A
// lookup so ruled out is passed over, and the suffixes go by the pass that
// tests every candidate at once. The fast path finishes its words so.
void finish_stem_at_once(text::Form& current, const IrregularForms& irregular, StemMode mode, bool may_be_irregular,
                         std::uint32_t prefixes) noexcept;

}  // namespace korvel
