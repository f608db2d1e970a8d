#include "pipeline/strip_prefix.hpp"

#include <array>
#include <bit>
#include <cstdint>

#include "data/prefixes.hpp"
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
    if (prefix.empty() || prefix.size() >= 8) throw "a prefix of no bytes, or of 8 or more";
    all[i] = {text::load_bytes(prefix.data(), prefix.size()), (std::uint64_t{1} << (8 * prefix.size())) - 1,
              prefix.size()};
  }
  return all;
}

constexpr auto Prefixes = prefix_bytes();
static_assert(Prefixes.size() <= 32, "one bit a prefix");

// The fewest bytes a form needs for any prefix to come off it: the
// shortest prefix and the characters that must follow it, each at least a
// byte. A shorter form stays as it is.
consteval std::size_t min_form_bytes() {
  std::size_t shortest = static_cast<std::size_t>(-1);
  for (const PrefixBytes& prefix : Prefixes) shortest = prefix.size < shortest ? prefix.size : shortest;
  return shortest + data::MinPrefixRemainder;
}
constexpr std::size_t MinFormBytes = min_form_bytes();

// Which prefixes the form starts with, one bit each in list order, found
// with no branch: the prefixes are few, and most forms start with none.
std::uint32_t matching_prefixes(std::uint64_t head) noexcept {
  std::uint32_t matches = 0;
  for (std::size_t i = 0; i < Prefixes.size(); ++i) {
    matches |= static_cast<std::uint32_t>((head & Prefixes[i].mask) == Prefixes[i].bytes) << i;
  }
  return matches;
}

// Which of the `candidates` the form starts with: one test each, for the
// few a head filter leaves.
std::uint32_t matching_candidates(std::uint64_t head, std::uint32_t candidates) noexcept {
  std::uint32_t matches = 0;
  for (; candidates != 0; candidates &= candidates - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(candidates));
    matches |= static_cast<std::uint32_t>((head & Prefixes[i].mask) == Prefixes[i].bytes) << i;
  }
  return matches;
}

// The bytes of the prefix that comes off `form`, 0 for none.
std::size_t prefix_cut(std::string_view form, std::size_t chars, std::uint32_t candidates) noexcept {
  if (form.size() < MinFormBytes) return 0;
  const std::size_t loaded = form.size() < 8 ? form.size() : 8;
  std::uint64_t head;
  if constexpr (MinFormBytes >= 4) {
    head = text::load_4_to_8(form.data(), loaded);  // no branch on the number of bytes
  } else {
    head = text::load_bytes(form.data(), loaded);
  }
  std::uint32_t matches =
      candidates == AllPrefixes ? matching_prefixes(head) : matching_candidates(head, candidates & AllPrefixes);
  // A form that starts with no prefix stays as it is, exception or not.
  if (matches == 0) return 0;
  for (const std::string_view exception : data::PrefixExceptions) {
    if (text::same_bytes(form, exception)) return 0;
  }
  for (; matches != 0; matches &= matches - 1) {
    // A prefix that leaves too little is passed over, so "najam" can still
    // lose "na" after "naj" was refused. Prefixes are ASCII: one character
    // a byte.
    const std::size_t size = Prefixes[std::countr_zero(matches)].size;
    if (chars >= size + data::MinPrefixRemainder) return size;
  }
  return 0;
}

}  // namespace

text::FormPart strip_prefix(text::FormPart form, std::size_t chars, std::uint32_t candidates) noexcept {
  return form.after(prefix_cut(form.view(), chars, candidates));
}

std::string_view strip_prefix(std::string_view form) noexcept {
  return text::bytes_after(form, prefix_cut(form, text::count_chars(form), AllPrefixes));
}

}  // namespace korvel
