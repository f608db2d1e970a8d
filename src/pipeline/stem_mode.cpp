#include "pipeline/stem_mode.hpp"

#include <cstddef>

#include "pipeline/fold_case.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace korvel {

StemMode mode_from_text(std::string_view text) {
  constexpr std::string_view conservative = "conservative";
  // Lower-casing never maps a character to nothing, so a text of more
  // characters than "conservative" cannot become it: it is not lowered at
  // all, which keeps a huge mode text from costing a copy.
  if (text::has_at_least_chars(text, conservative.size() + 1)) return StemMode::Aggressive;
  // For ASCII text the full mapping is the ASCII one, so the common case
  // needs no copy.
  bool ascii = true;
  for (const char byte : text) ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
  if (ascii) {
    if (text.size() != conservative.size()) return StemMode::Aggressive;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text::to_lower_ascii(text[i]) != conservative[i]) return StemMode::Aggressive;
    }
    return StemMode::Conservative;
  }
  return lower_case(text) == conservative ? StemMode::Conservative : StemMode::Aggressive;
}

}  // namespace korvel
