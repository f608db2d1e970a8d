#include "pipeline/stem_mode.hpp"

#include "pipeline/fold_case.hpp"
#include "pipeline/utf8.hpp"

namespace korvel {

StemMode mode_from_text(std::string_view text) {
  constexpr std::string_view conservative = "conservative";
  // Lower-casing never maps a character to nothing, so a text of more
  // characters than "conservative" cannot become it: it is not lowered at
  // all, which keeps a huge mode text from costing a copy.
  if (utf8::has_at_least_chars(text, conservative.size() + 1)) return StemMode::Aggressive;
  return lower_case(text) == conservative ? StemMode::Conservative : StemMode::Aggressive;
}

}  // namespace korvel
