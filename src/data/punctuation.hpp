// The punctuation the filter removes: six ASCII characters, nothing else.
// The hyphen, apostrophes, quotes, brackets and all non-ASCII punctuation stay.
#pragma once

#include <string_view>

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

}  // namespace korvel::data
