// Suffix stripping: the last stage, which removes endings one at a time.
#pragma once

#include <cstddef>
#include <string_view>

#include "pipeline/stem_mode.hpp"
#include "text/form.hpp"

namespace korvel {

// Yields the form with its suffixes removed, as a view into `form`.
[[nodiscard]] std::string_view strip_suffixes(std::string_view form, StemMode mode) noexcept;

// The same for a caller that knows how many characters `form` holds.
[[nodiscard]] std::string_view strip_suffixes(std::string_view form, std::size_t chars, StemMode mode) noexcept;

// The same for `part`, a form's text from one of its bytes on (its whole
// text, or what a prefix left of it), of `chars` characters, as a view into
// the form. Each pass reads the part's last eight bytes with one load,
// which only a part of a form guarantees: hence a FormPart, not a bare view.
[[nodiscard]] std::string_view strip_suffixes_in_form(text::FormPart part, std::size_t chars, StemMode mode) noexcept;

// The same with every candidate of a pass tested at once: one pass has one
// branch, on whether it removed anything, where the scan above tests each
// candidate in turn. The fast path uses it; the stages keep the scan
// above, so that the proofs that hold the two paths equal hold this one to
// the tables too.
[[nodiscard]] std::string_view strip_suffixes_at_once(text::FormPart part, std::size_t chars, StemMode mode) noexcept;

}  // namespace korvel
