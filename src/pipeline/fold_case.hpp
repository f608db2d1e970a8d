// Case folding: the first stage, applied to the word as the caller gave it.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/form.hpp"

namespace korvel {

// Whether a word of `bytes` bytes is lowered whatever it holds: the empty
// word and a word of one byte ("A" becomes "a"). A longer word is lowered
// only when some character of it is lower-case.
[[nodiscard]] constexpr bool always_lowered(std::size_t bytes) noexcept { return bytes <= 1; }

// Lower-cases the word when it holds at least one lower-case character, or
// when it is always_lowered by its length; a word with no lower-case character
// (an acronym, a number, a word in capitals) is returned byte for byte.
[[nodiscard]] text::Form fold_case(std::string_view word);

// Lower-cases the whole text with the full default Unicode mapping,
// unconditionally.
[[nodiscard]] text::Form lower_case(std::string_view text);

}  // namespace korvel
