// ASCII tests and case changes, on one byte and eight bytes at a time, on
// text held in a 64-bit word, one byte per lane. lanes_in_range and
// lanes_to_lower are only valid when every lane is below 0x80, where no
// addition can carry into the next lane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace korvel::text {

inline constexpr std::uint64_t Lanes = 0x0101010101010101ULL;
inline constexpr std::uint64_t HighBits = 0x8080808080808080ULL;

// The high bit of every lane holding a byte of 0x80 or more.
[[nodiscard]] constexpr std::uint64_t non_ascii(std::uint64_t word) noexcept { return word & HighBits; }

// The high bit of every lane whose byte lies in [low, high].
[[nodiscard]] constexpr std::uint64_t lanes_in_range(std::uint64_t word, unsigned char low,
                                                     unsigned char high) noexcept {
  const std::uint64_t at_least_low = word + Lanes * (0x80u - low);
  const std::uint64_t above_high = word + Lanes * (0x80u - high - 1u);
  return at_least_low & ~above_high & HighBits;
}

// The same for lanes of any value: lanes of 0x80 or more never count.
[[nodiscard]] constexpr std::uint64_t lanes_in_range_of_any(std::uint64_t word, unsigned char low,
                                                            unsigned char high) noexcept {
  return lanes_in_range(word & ~HighBits, low, high) & ~word;
}

// The high bit of every lane equal to `byte`, exactly: no borrow or carry
// crosses lanes, whatever their values.
[[nodiscard]] constexpr std::uint64_t lanes_equal(std::uint64_t word, unsigned char byte) noexcept {
  const std::uint64_t x = word ^ (Lanes * byte);  // zero where equal
  const std::uint64_t low7 = ~HighBits;
  return ~(((x & low7) + low7) | x | low7);
}

// The same for 16-bit lanes: the high bit of every one equal to `value`.
[[nodiscard]] constexpr std::uint64_t lanes_equal16(std::uint64_t word, std::uint16_t value) noexcept {
  constexpr std::uint64_t low15 = 0x7FFF7FFF7FFF7FFFULL;
  const std::uint64_t x = word ^ (0x0001000100010001ULL * value);  // zero where equal
  return ~(((x & low15) + low15) | x | low15);
}

// The lanes of `word` that hold a byte of `Set`: `equal(word, byte)` marks
// the lanes equal to one byte, and the marks are joined with |. It serves
// 64-bit words (by default, with lanes_equal) and vector registers alike,
// so that a set of bytes is written once, whatever the width of the lanes.
// The set is known when the code is built, so every byte of it is a
// constant: one compare each, with no loop and no byte to broadcast.
template <const std::string_view& Set, typename Lanes, typename Equal>
[[nodiscard]] constexpr Lanes lanes_in_set(Lanes word, Equal&& equal) noexcept {
  static_assert(!Set.empty());
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (equal(word, static_cast<unsigned char>(Set[I])) | ...);
  }
  (std::make_index_sequence<Set.size()>{});
}

template <const std::string_view& Set>
[[nodiscard]] constexpr std::uint64_t lanes_in_set(std::uint64_t word) noexcept {
  return lanes_in_set<Set>(word, [](std::uint64_t lanes, unsigned char byte) { return lanes_equal(lanes, byte); });
}

// The symbols: the ASCII punctuation, digits and signs below the letters,
// '!'..'?'. Forms carry whether they hold any, since the punctuation the
// pipeline removes lies among them.
inline constexpr unsigned char FirstSymbol = '!';
inline constexpr unsigned char LastSymbol = '?';

[[nodiscard]] constexpr bool is_symbol(char32_t c) noexcept { return c >= FirstSymbol && c <= LastSymbol; }

// The high bit of every lane holding a symbol, for lanes of any value.
[[nodiscard]] constexpr std::uint64_t symbols_in(std::uint64_t word) noexcept {
  return lanes_in_range_of_any(word, FirstSymbol, LastSymbol);
}

// ASCII lowering, written once for a byte, a word of lanes and a vector of
// them: A–Z differ from a–z in one bit, CaseBit, which lowering sets.
inline constexpr unsigned char CaseBit = 'a' - 'A';
static_assert(CaseBit == 0x20 && ('A' & CaseBit) == 0 && ('Z' & CaseBit) == 0);

// For a char or an unsigned char, given back as the same type.
template <typename Byte>
[[nodiscard]] constexpr Byte to_lower_ascii(Byte byte) noexcept {
  return byte >= 'A' && byte <= 'Z' ? static_cast<Byte>(byte + CaseBit) : byte;
}

// Every A–Z lane turned into a–z: the high bit of each such lane, moved
// down to CaseBit.
[[nodiscard]] constexpr std::uint64_t lanes_to_lower(std::uint64_t word) noexcept {
  return word | (lanes_in_range(word, 'A', 'Z') >> 2);
}

// The same for lanes of any value: lanes of 0x80 or more stay as they are.
[[nodiscard]] constexpr std::uint64_t lanes_to_lower_of_any(std::uint64_t word) noexcept {
  return word | (lanes_in_range_of_any(word, 'A', 'Z') >> 2);
}
static_assert((HighBits >> 2) == Lanes * CaseBit);

}  // namespace korvel::text
