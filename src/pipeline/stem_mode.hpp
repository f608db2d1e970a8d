// StemMode: which of the two stemming strengths a call asks for.
#pragma once

#include <string_view>

namespace korvel {

enum class StemMode {
  Aggressive,    // the default: the longer suffix list, shorter stems allowed
  Conservative,  // fewer suffixes, stems of at least three characters
};

// Chooses the mode from the text of the `mode` argument: Conservative when
// the text, lower-cased with the full Unicode mapping, is exactly
// "conservative"; Aggressive for every other text, without an error.
[[nodiscard]] StemMode mode_from_text(std::string_view text);

}  // namespace korvel
