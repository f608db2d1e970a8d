#include "pipeline/strip_prefix.hpp"

namespace korvel {

std::string_view strip_prefix(std::string_view form) noexcept { return form; }

}  // namespace korvel
