// Suffix stripping: the last stage, which removes endings one at a time.
#pragma once

#include <string_view>

#include "pipeline/stem_mode.hpp"

namespace korvel {

// Yields the form with its suffixes removed, as a view into `form`.
[[nodiscard]] std::string_view strip_suffixes(std::string_view form, StemMode mode) noexcept;

}  // namespace korvel
