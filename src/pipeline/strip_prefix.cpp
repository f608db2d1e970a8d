#include "pipeline/strip_prefix.hpp"

#include <array>
#include <bit>
#include <cstdint>

#include "data/prefixes.hpp"
#include "data/word_table.hpp"
#include "text/bytes.hpp"
#include "text/utf8.hpp"
#include "text/views.hpp"

namespace korvel {
namespace {

// Each prefix as a little-endian number with a mask of its bytes, so that
// one load of the form's first bytes tests every prefix.
struct PrefixBytes {
  std::uint64_t bytes;
  std::uint64_t mask;
  std::size_t size;
};

consteval std::array<PrefixBytes, data::Prefixes.size()> prefix_bytes() {
  std::array<PrefixBytes, data::Prefixes.size()> all{};
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string_view prefix = data::Prefixes[i];
    if (prefix.size() >= 8) throw "a prefix of 8 bytes or more";
    all[i] = {text::load_bytes(prefix.data(), prefix.size()), (std::uint64_t{1} << (8 * prefix.size())) - 1,
              prefix.size()};
  }
  return all;
}

constexpr auto Prefixes = prefix_bytes();
static_assert(Prefixes.size() <= 32, "one bit a prefix");

// Which prefixes the form starts with, one bit each in list order, found
// with no branch: the prefixes are few, and most forms start with none.
std::uint32_t matching_prefixes(std::uint64_t head) noexcept {
  std::uint32_t matches = 0;
  for (std::size_t i = 0; i < Prefixes.size(); ++i) {
    matches |= static_cast<std::uint32_t>((head & Prefixes[i].mask) == Prefixes[i].bytes) << i;
  }
  return matches;
}

}  // namespace

std::string_view strip_prefix(std::string_view form) noexcept {
  // Too short for any prefix and three characters after it.
  if (form.size() < 5) return form;
  std::uint32_t matches = matching_prefixes(text::load_4_to_8(form.data(), form.size() < 8 ? form.size() : 8));
  // A form that starts with no prefix stays as it is, exception or not.
  if (matches == 0) return form;
  for (const std::string_view exception : data::PrefixExceptions) {
    if (data::same_word(form, exception)) return form;
  }
  for (; matches != 0; matches &= matches - 1) {
    // A prefix that leaves too little is passed over, so "najam" can still
    // lose "na" after "naj" was refused.
    const std::string_view rest = text::bytes_after(form, Prefixes[std::countr_zero(matches)].size);
    if (utf8::has_at_least_chars(rest, data::MinPrefixRemainder)) return rest;
  }
  return form;
}

}  // namespace korvel
