// Suffix stripping: the last stage, which removes endings one at a time.
#pragma once

#include <cstddef>
#include <string_view>

#include "pipeline/stem_mode.hpp"

namespace korvel {

// Yields the form with its suffixes removed, as a view into `form`.
[[nodiscard]] std::string_view strip_suffixes(std::string_view form, StemMode mode) noexcept;

// The same for a caller that knows how many characters `form` holds.
[[nodiscard]] std::string_view strip_suffixes(std::string_view form, std::size_t chars, StemMode mode) noexcept;

}  // namespace korvel
