// Short byte strings as 64-bit numbers, for comparing and changing up to
// eight bytes at once. The same functions run at compile time, byte by
// byte, and at run time with plain loads and stores.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace korvel::text {

[[nodiscard]] constexpr std::uint64_t load_bytes(const char* text, std::size_t n) noexcept;

// The bytes of `text[0, n)` for 4 <= n <= 8, with no branch on n: two
// four-byte loads that overlap by 8 - n bytes, the second shifted past the
// first's last new byte. Where a length is known to be at least four, this
// keeps a branch that depends on the word's length out of the loop.
[[nodiscard]] inline std::uint64_t load_4_to_8(const char* text, std::size_t n) noexcept {
  if constexpr (std::endian::native != std::endian::little) return load_bytes(text, n);
  std::uint32_t low;
  std::uint32_t high;
  std::memcpy(&low, text, 4);
  std::memcpy(&high, text + n - 4, 4);
  return low | (static_cast<std::uint64_t>(high) << (8 * (n - 4)));
}

// The bytes of `text[0, n)`, n <= 8, as a little-endian number.
[[nodiscard]] constexpr std::uint64_t load_bytes(const char* text, std::size_t n) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])); };
  if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value |= byte(i) << (8 * i);
    return value;
  }
  if (n >= 4) return load_4_to_8(text, n);
  if (n == 0) return 0;
  return byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
}

// The eight bytes at `text` as a little-endian number, for a caller that
// knows all eight are there to read (a Form's padding makes them so).
[[nodiscard]] inline std::uint64_t load_8(const char* text) noexcept {
  std::uint64_t value;
  std::memcpy(&value, text, 8);
  if constexpr (std::endian::native != std::endian::little) value = __builtin_bswap64(value);
  return value;
}

// The bytes of `text[0, n)`, n <= 16, as two little-endian numbers, zero
// past n, with nothing past the end read: one or two eight-byte loads that
// overlap within the text, or one short load.
struct Bytes16 {
  std::uint64_t low;   // bytes 0..7
  std::uint64_t high;  // bytes 8..15
};

[[nodiscard, gnu::always_inline]] inline Bytes16 load_up_to_16(const char* text, std::size_t n) noexcept {
  if (n < 8) return {load_bytes(text, n), 0};
  return {load_8(text), n > 8 ? load_8(text + n - 8) >> (8 * (16 - n)) : 0};
}

// Writes the low `n` bytes (n <= 8) of `value` to `out`, the inverse of
// load_bytes.
inline void store_bytes(char* out, std::uint64_t value, std::size_t n) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &value, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(value >> (8 * i));
  }
}

// Byte-for-byte equality, with two loads per side for the short words the
// tables hold instead of a call to memcmp.
[[nodiscard]] constexpr bool same_bytes(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (std::is_constant_evaluated() || n > 16) return a == b;
  if (n <= 8) return load_bytes(a.data(), n) == load_bytes(b.data(), n);
  return load_bytes(a.data(), 8) == load_bytes(b.data(), 8) &&
         load_bytes(a.data() + n - 8, 8) == load_bytes(b.data() + n - 8, 8);
}

}  // namespace korvel::text
