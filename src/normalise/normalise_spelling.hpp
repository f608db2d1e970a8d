// Spelling normalisation: restores č, ć, š, ž and đ and the ijekavian
// spelling before any affix is cut.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/form.hpp"

namespace korvel::normalise {

// Yields the standard spelling of the form, or nothing when it needs none.
// Uses and keeps the form's hash, so a later table lookup of an unchanged
// form need not hash it again.
[[nodiscard]] std::optional<text::Form> normalise_spelling(const text::Form& form);
[[nodiscard]] std::optional<text::Form> normalise_spelling(std::string_view form);

// The value a dictionary holds for exactly `text` (whose text::hash_word is
// `hash`), the diacritic dictionary answering first, or null.
[[nodiscard]] const std::string_view* dictionary_spelling(std::string_view text, std::uint64_t hash) noexcept;

}  // namespace korvel::normalise
