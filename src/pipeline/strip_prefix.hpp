// Prefix stripping: removes at most one known prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/prefixes.hpp"
#include "text/form.hpp"

namespace korvel {

// Yields the form without its prefix, or the form itself. The result is a
// view into `form`.
[[nodiscard]] std::string_view strip_prefix(std::string_view form) noexcept;

// Prefixes are ASCII, so cutting one takes one character a byte; the
// affix stages count on it.
consteval bool prefixes_are_ascii() {
  for (const std::string_view prefix : data::Prefixes) {
    for (const char byte : prefix) {
      if (static_cast<unsigned char>(byte) >= 0x80) return false;
    }
  }
  return true;
}
static_assert(prefixes_are_ascii());

// Bit i stands for data::Prefixes[i].
inline constexpr std::uint32_t AllPrefixes = (std::uint32_t{1} << data::Prefixes.size()) - 1;

// The same for a part of a form's text, for a caller that knows how many
// characters it holds and which prefixes it can start with (`candidates`):
// no other is tested. What is left is a part of the form too, for the
// suffix passes that read around its end.
[[nodiscard]] text::FormPart strip_prefix(text::FormPart form, std::size_t chars, std::uint32_t candidates) noexcept;

}  // namespace korvel
