// Prefix stripping: removes at most one known prefix.
#pragma once

#include <string_view>

namespace korvel {

// Yields the form without its prefix, or the form itself. The result is a
// view into `form`.
[[nodiscard]] std::string_view strip_prefix(std::string_view form) noexcept;

}  // namespace korvel
