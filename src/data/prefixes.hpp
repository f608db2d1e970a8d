// The prefixes that prefix stripping may remove, in the order they are
// tried, and the whole forms it never changes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace korvel::data {

inline constexpr std::array<std::string_view, 7> Prefixes = {"naj", "pre", "iz", "na", "po", "do", "uz"};

inline constexpr std::array<std::string_view, 2> PrefixExceptions = {"polako", "polak"};

// A prefix is removed only when at least this many characters follow it.
inline constexpr std::size_t MinPrefixRemainder = 3;

}  // namespace korvel::data
