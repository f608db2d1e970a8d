// The hash that the word tables are built and looked up with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/bytes.hpp"

namespace korvel::text {

// Mixes a word's length with its first eight bytes (`head`, zero past the
// end of a shorter word) and, for a word of more than eight, its last
// eight (`tail`, otherwise zero): every key of the tables is hashed over
// all of its bytes up to sixteen.
[[nodiscard]] constexpr std::uint64_t mix_word_hash(std::uint64_t head, std::uint64_t tail, std::size_t n) noexcept {
  std::uint64_t h = head * 0x9E3779B97F4A7C15ULL ^ (tail + n) * 0xC2B2AE3D27D4EB4FULL;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 29;
  return h;
}

[[nodiscard]] constexpr std::uint64_t hash_word(std::string_view word) noexcept {
  const std::size_t n = word.size();
  const std::uint64_t head = load_bytes(word.data(), n < 8 ? n : 8);
  const std::uint64_t tail = n > 8 ? load_bytes(word.data() + n - 8, 8) : 0;
  return mix_word_hash(head, tail, n);
}

}  // namespace korvel::text
