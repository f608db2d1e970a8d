// HeadFilter: which of the fast path's whole-word lookups can match a word
// at all, known from its first two bytes and its length before any hash is
// worked out.
//
// Most words are in none of the tables (the spelling table, the irregular
// forms) and start with no prefix, and each lookup that can only miss
// still costs a hash and a probe. Each byte falls in one of 30 classes (a
// small letter each, the two leads of the Croatian letters, a continuation,
// anything else); for each pair of classes a filter says which key lengths
// the tables hold among keys whose first two bytes fall in those classes,
// and which prefixes start so. A lookup the filter rules out would have
// missed: the filter is built from every key, and the build proves that it
// admits each one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "data/irregular_forms_table.hpp"
#include "data/prefixes.hpp"
#include "pipeline/fast/fast_spellings.hpp"
#include "pipeline/fast/fast_word.hpp"

namespace korvel {

struct HeadFilter {
  std::uint32_t irregular_lengths = 0;  // bit n: some irregular form of n bytes, either mode; bit 31: 31 or more
  std::uint16_t spelling_lengths = 0;   // bit n - 1: some spelling key of n bytes, 1 <= n <= FastWordMaxBytes
  std::uint8_t prefixes = 0;            // bit i: data::Prefixes[i] starts with bytes of these classes

  // Whether a key of `bytes` bytes can be in the spelling table, for a word
  // of the fast path (1 to FastWordMaxBytes bytes).
  [[nodiscard]] constexpr bool may_spell(std::size_t bytes) const noexcept {
    return ((spelling_lengths >> (bytes - 1)) & 1U) != 0;
  }
  [[nodiscard]] constexpr bool may_be_irregular(std::size_t bytes) const noexcept {
    return ((irregular_lengths >> (bytes < 31 ? bytes : 31)) & 1U) != 0;
  }
};
static_assert(FastWordMaxBytes <= 16 && sizeof(HeadFilter) == 8 && data::Prefixes.size() <= 8);

namespace detail {

// The 30 classes are numbered 0 to 29, and a pair's index steps by 32,
// so that it is a shift and an add.
inline constexpr std::size_t HeadClasses = 30;
inline constexpr std::size_t HeadClassStride = 32;
static_assert(HeadClasses <= HeadClassStride);

consteval std::array<std::uint8_t, 256> head_classes() {
  std::array<std::uint8_t, 256> classes{};  // 0: a byte no key starts with a run of
  for (int byte = 'a'; byte <= 'z'; ++byte) classes[byte] = static_cast<std::uint8_t>(1 + byte - 'a');
  classes[0xC4] = 27;
  classes[0xC5] = 28;
  for (int byte = 0x80; byte <= 0xBF; ++byte) classes[byte] = 29;
  for (const std::uint8_t c : classes) {
    if (c >= HeadClasses) throw "a byte class past HeadClasses";
  }
  return classes;
}

inline constexpr std::array<std::uint8_t, 256> HeadClassOf = head_classes();

// The filter's index for a text whose first two bytes are `first` and
// `second` (zero for a one-byte text).
[[nodiscard]] constexpr std::size_t head_index(unsigned char first, unsigned char second) noexcept {
  return HeadClassOf[first] * HeadClassStride + HeadClassOf[second];
}

[[nodiscard]] constexpr std::size_t head_index(std::string_view key) noexcept {
  return head_index(static_cast<unsigned char>(key[0]), key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0);
}

consteval std::array<HeadFilter, HeadClasses * HeadClassStride> head_filters() {
  std::array<HeadFilter, HeadClasses * HeadClassStride> filters{};
  for (const auto& entry : FastSpellings.entries()) {
    if (entry.key.empty()) throw "an empty spelling key";
    if (entry.key.size() <= FastWordMaxBytes) {
      filters[head_index(entry.key)].spelling_lengths |= static_cast<std::uint16_t>(1U << (entry.key.size() - 1));
    }
  }
  for (const auto table : {data::ConservativeIrregularForms.entries(), data::AggressiveIrregularForms.entries()}) {
    for (const auto& entry : table) {
      if (entry.key.empty()) throw "an empty irregular form";
      const std::size_t bytes = entry.key.size() < 31 ? entry.key.size() : 31;
      filters[head_index(entry.key)].irregular_lengths |= std::uint32_t{1} << bytes;
    }
  }
  for (std::size_t i = 0; i < data::Prefixes.size(); ++i) {
    const std::string_view prefix = data::Prefixes[i];
    if (prefix.size() < 2) throw "a prefix of fewer than two bytes";
    filters[head_index(prefix)].prefixes |= static_cast<std::uint8_t>(1U << i);
  }
  return filters;
}

inline constexpr std::array<HeadFilter, HeadClasses* HeadClassStride> HeadFilters = head_filters();

// Every key passes its own filter: a lookup the filter rules out misses.
consteval bool filters_admit_every_key() {
  for (const auto& entry : FastSpellings.entries()) {
    if (entry.key.size() <= FastWordMaxBytes && !HeadFilters[head_index(entry.key)].may_spell(entry.key.size())) {
      return false;
    }
  }
  for (const auto table : {data::ConservativeIrregularForms.entries(), data::AggressiveIrregularForms.entries()}) {
    for (const auto& entry : table) {
      if (!HeadFilters[head_index(entry.key)].may_be_irregular(entry.key.size())) return false;
    }
  }
  for (std::size_t i = 0; i < data::Prefixes.size(); ++i) {
    if ((HeadFilters[head_index(data::Prefixes[i])].prefixes & (1U << i)) == 0) return false;
  }
  return true;
}
static_assert(filters_admit_every_key());

}  // namespace detail

// The filter for a text whose first two bytes are `first` and `second`
// (zero for a text of one byte).
[[nodiscard]] inline const HeadFilter& head_filter(unsigned char first, unsigned char second) noexcept {
  return detail::HeadFilters[detail::head_index(first, second)];
}

}  // namespace korvel
