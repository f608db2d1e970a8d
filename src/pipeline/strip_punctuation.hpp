// Punctuation filter: the third stage, after spelling normalisation.
#pragma once

#include "text/form.hpp"

namespace korvel {

// Removes every character of the punctuation set from the form, in place.
void strip_punctuation(text::Form& form) noexcept;

}  // namespace korvel
