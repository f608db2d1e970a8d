#include "pipeline/strip_suffixes.hpp"

namespace korvel {

std::string_view strip_suffixes(std::string_view form, StemMode) noexcept { return form; }

}  // namespace korvel
