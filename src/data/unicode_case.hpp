// Queries on the generated Unicode case tables: the properties Lowercase,
// Cased and Case_Ignorable and the full default lower-case mapping. Each
// query is two array reads; nothing allocates.
#pragma once

#include <cstddef>

#include "data/unicode_case_data.hpp"

namespace korvel::data::unicode_case {

[[nodiscard]] constexpr const Record& record_of(char32_t cp) noexcept {
  if (cp > 0x10FFFF) return Records[0];  // not a code point: no properties, maps to itself
  const std::size_t block = BlockIndex[cp >> BlockShift];
  return Records[RecordIndex[(block << BlockShift) | (cp & BlockMask)]];
}

[[nodiscard]] constexpr bool is_lowercase(char32_t cp) noexcept { return (record_of(cp).flags & Lowercase) != 0; }
[[nodiscard]] constexpr bool is_cased(char32_t cp) noexcept { return (record_of(cp).flags & Cased) != 0; }
[[nodiscard]] constexpr bool is_case_ignorable(char32_t cp) noexcept {
  return (record_of(cp).flags & CaseIgnorable) != 0;
}

// Writes the full lower-case mapping of `cp` (one or two characters) to
// `out` and returns how many it wrote. Σ is mapped to σ here; the choice of
// final ς depends on the word around it and is made by the caller.
constexpr std::size_t to_lower(char32_t cp, char32_t (&out)[2]) noexcept {
  const Record& record = record_of(cp);
  if ((record.flags & Expands) != 0) {
    for (const Expansion& expansion : Expansions) {
      if (expansion.code_point == cp) {
        out[0] = expansion.lower[0];
        out[1] = expansion.lower[1];
        return 2;
      }
    }
  }
  out[0] = static_cast<char32_t>(static_cast<std::int32_t>(cp) + record.delta);
  return 1;
}

}  // namespace korvel::data::unicode_case
