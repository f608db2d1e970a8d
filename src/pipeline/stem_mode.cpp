#include "pipeline/stem_mode.hpp"

#include <cstddef>

namespace korvel {

StemMode mode_from_text(std::string_view text) {
  constexpr std::string_view conservative = "conservative";
  if (text.size() != conservative.size()) return StemMode::Aggressive;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != conservative[i]) return StemMode::Aggressive;
  }
  return StemMode::Conservative;
}

}  // namespace korvel
