// Sub-views of UTF-8 text at byte positions the caller has already checked.
//
// std::string_view::substr checks its position and throws; these do not, so
// the stages carry no throwing path (and the library needs nothing of the
// C++ runtime newer than what portable Linux wheels may use).
#pragma once

#include <cassert>
#include <cstddef>
#include <string_view>

namespace korvel::text {

// The first `count` bytes of `text`; `count` is at most its size.
[[nodiscard]] constexpr std::string_view first_bytes(std::string_view text, std::size_t count) noexcept {
  assert(count <= text.size());
  return {text.data(), count};
}

// The bytes of `text` from `from` on; `from` is at most its size.
[[nodiscard]] constexpr std::string_view bytes_after(std::string_view text, std::size_t from) noexcept {
  assert(from <= text.size());
  return {text.data() + from, text.size() - from};
}

}  // namespace korvel::text
