#include "pipeline/strip_prefix.hpp"

#include <array>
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

}  // namespace

std::string_view strip_prefix(std::string_view form) noexcept {
  // Too short for any prefix and three characters after it.
  if (form.size() < 5) return form;
  for (const std::string_view exception : data::PrefixExceptions) {
    if (data::same_word(form, exception)) return form;
  }
  const std::uint64_t head = text::load_bytes(form.data(), form.size() < 8 ? form.size() : 8);
  for (const PrefixBytes& prefix : Prefixes) {
    if ((head & prefix.mask) != prefix.bytes) continue;
    // A prefix that leaves too little is passed over, so "najam" can still
    // lose "na" after "naj" was refused.
    const std::string_view rest = text::bytes_after(form, prefix.size);
    if (utf8::has_at_least_chars(rest, data::MinPrefixRemainder)) return rest;
  }
  return form;
}

}  // namespace korvel
