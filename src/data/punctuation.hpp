// The punctuation the filter removes: six ASCII characters, nothing else.
// The hyphen, apostrophes, quotes, brackets and all non-ASCII punctuation stay.
#pragma once

#include <string_view>

#include "text/ascii.hpp"

namespace korvel::data {

inline constexpr std::string_view PunctuationSet = "!,.:;?";

[[nodiscard]] constexpr bool is_punctuation(char c) noexcept {
  // All six lie in 0x21..0x3F, so one 64-bit mask answers for any byte.
  constexpr unsigned long long mask = [] {
    unsigned long long bits = 0;
    for (const char p : PunctuationSet) bits |= 1ULL << (p - 0x20);
    return bits;
  }();
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x60 && ((mask >> (byte - 0x20)) & 1) != 0;
}

// The lanes of `word` that hold a character of the set, for bytes of any
// value: with text::lanes_equal on a 64-bit word when no `equal` is
// given, else with the caller's own for its lanes (see text::lanes_in_set).
template <typename Lanes, typename... Equal>
[[nodiscard]] constexpr Lanes punctuation_lanes(Lanes word, Equal&&... equal) noexcept {
  return text::lanes_in_set<PunctuationSet>(word, equal...);
}

}  // namespace korvel::data
