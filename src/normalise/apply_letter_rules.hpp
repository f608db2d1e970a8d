// The letter rules: for a word typed in plain ASCII that neither dictionary
// knows, guess č, š, ž and đ from the letters around c, s, z and d.
#pragma once

#include <optional>
#include <string_view>

#include "text/form.hpp"

namespace korvel::normalise {

// The rewritten word, or nothing when the rules change nothing (the word is
// not plain ASCII, is an exception marked unchanged, or has no letter that
// a rule rewrites).
[[nodiscard]] std::optional<text::Form> apply_letter_rules(const text::Form& word);
[[nodiscard]] std::optional<text::Form> apply_letter_rules(std::string_view word);

}  // namespace korvel::normalise
