// UTF-8 helpers shared by the stages.
//
// The pipeline is only ever given valid UTF-8 (the Python boundary
// guarantees it), but the decoder still never reads past the end of its
// input, so malformed bytes from a C++ caller cannot cause a stray read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/bytes.hpp"

namespace korvel::text {

[[nodiscard]] constexpr bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// How many of the eight bytes of `word` are continuation bytes (10xxxxxx).
// One bit per continuation byte, at bit 7 of its lane; summing the lanes
// with a multiply avoids a library call where the CPU has no popcount.
[[nodiscard]] constexpr std::size_t continuations_in(std::uint64_t word) noexcept {
  const std::uint64_t found = (word & ~(word << 1) & 0x8080808080808080ULL) >> 7;
  return static_cast<std::size_t>((found * 0x0101010101010101ULL) >> 56);
}

// The number of characters (Unicode scalar values) in valid UTF-8 text:
// its bytes less its continuation bytes, counted eight at a time.
[[nodiscard]] constexpr std::size_t count_chars(std::string_view text) noexcept {
  std::size_t continuations = 0;
  for (std::size_t at = 0; at < text.size(); at += 8) {
    const std::size_t count = text.size() - at < 8 ? text.size() - at : 8;
    continuations += continuations_in(text::load_bytes(text.data() + at, count));
  }
  return text.size() - continuations;
}

// True when `text` holds at least `wanted` characters; stops counting as
// soon as it knows, so it costs O(wanted) bytes, not the length of the text.
[[nodiscard]] constexpr bool has_at_least_chars(std::string_view text, std::size_t wanted) noexcept {
  if (text.size() < wanted) return false;
  std::size_t count = 0;
  for (const char byte : text) {
    count += !is_continuation(static_cast<unsigned char>(byte));
    if (count >= wanted) return true;
  }
  return count >= wanted;
}

// Decodes the character that starts at `text[at]` and advances `at` past it.
// A truncated or malformed sequence yields U+FFFD and advances by one byte.
[[nodiscard]] constexpr char32_t decode_utf8(std::string_view text, std::size_t& at) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    cp = lead & 0x07;
  }
  if (length == 0 || text.size() - at < length) {
    ++at;
    return 0xFFFD;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(byte(at + i))) {
      ++at;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return cp;
}

// The byte offset where the character ending just before `end` starts.
[[nodiscard]] constexpr std::size_t previous_char_start(std::string_view text, std::size_t end) noexcept {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  return start;
}

[[nodiscard]] constexpr std::size_t utf8_length(char32_t cp) noexcept {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Writes the UTF-8 bytes of `cp` to `out` and returns how many there are.
constexpr std::size_t encode_utf8(char32_t cp, char out[4]) noexcept {
  const std::size_t length = utf8_length(cp);
  switch (length) {
    case 1:
      out[0] = static_cast<char>(cp);
      break;
    case 2:
      out[0] = static_cast<char>(0xC0 | (cp >> 6));
      out[1] = static_cast<char>(0x80 | (cp & 0x3F));
      break;
    case 3:
      out[0] = static_cast<char>(0xE0 | (cp >> 12));
      out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (cp & 0x3F));
      break;
    default:
      out[0] = static_cast<char>(0xF0 | (cp >> 18));
      out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[3] = static_cast<char>(0x80 | (cp & 0x3F));
      break;
  }
  return length;
}

// Strict validation, as the boundary's conversion guarantees it: no
// overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] constexpr bool is_valid_utf8(std::string_view text) noexcept {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t start = at;
    const char32_t cp = decode_utf8(text, at);
    if (lead < 0x80) continue;
    if (at - start == 1) return false;                // malformed sequence
    if (at - start != utf8_length(cp)) return false;  // overlong
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (cp > 0x10FFFF) return false;
  }
  return true;
}

}  // namespace korvel::text
