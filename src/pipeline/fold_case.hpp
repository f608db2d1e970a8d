// Case folding: the first stage, applied to the word as the caller gave it.
#pragma once

#include <string_view>

#include "text/form.hpp"

namespace korvel {

// Lower-cases the word when it holds at least one lower-case character, or
// when it is at most one byte long; a word with no lower-case character
// (an acronym, a number, a word in capitals) is returned byte for byte.
[[nodiscard]] Form fold_case(std::string_view word);

// Lower-cases the whole text with the full default Unicode mapping,
// unconditionally.
[[nodiscard]] Form lower_case(std::string_view text);

}  // namespace korvel
