#include "pipeline/strip_suffixes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "data/suffixes.hpp"
#include "pipeline/utf8.hpp"

namespace korvel {
namespace {

using data::Suffix;
using data::SuffixGuard;

// The entries of a list grouped by their last byte, each group in list
// order. A form can only end with an entry of its own last byte's group, so
// a pass looks at that group alone; since the group keeps the list's order,
// the first entry in it that passes every test is the first such entry of
// the whole list, exactly as a scan from the top would find it.
template <std::size_t N>
struct LastByteIndex {
  std::array<std::uint8_t, N> order{};
  std::array<std::uint8_t, 257> start{};  // group of byte b: order[start[b], start[b + 1])
};

template <std::size_t N>
consteval LastByteIndex<N> index_by_last_byte(const std::array<Suffix, N>& list) {
  LastByteIndex<N> index;
  std::size_t filled = 0;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    index.start[byte] = static_cast<std::uint8_t>(filled);
    for (std::size_t i = 0; i < N; ++i) {
      if (static_cast<unsigned char>(list[i].entry.back()) == byte) index.order[filled++] = static_cast<std::uint8_t>(i);
    }
  }
  index.start[256] = static_cast<std::uint8_t>(filled);
  return index;
}

constexpr auto AggressiveIndex = index_by_last_byte(data::AggressiveSuffixes);
constexpr auto ConservativeIndex = index_by_last_byte(data::ConservativeSuffixes);

bool guard_allows(SuffixGuard guard, std::string_view stem, std::size_t stem_chars) noexcept {
  switch (guard) {
    case SuffixGuard::NoGuard:
      return true;
    case SuffixGuard::StemOfThree:
      return stem_chars >= 3;
    case SuffixGuard::StemOfSeven:
      return stem_chars >= 7;
    case SuffixGuard::NotAfterVrem:
      return stem != "vrem";
  }
  return true;
}

template <std::size_t N>
std::string_view strip_with(std::string_view form, const std::array<Suffix, N>& list,
                            const LastByteIndex<N>& index) noexcept {
  std::size_t chars = utf8::count_chars(form);
  // Every removal leaves at least two characters and a one-letter entry
  // needs three before it, so a form of three characters or fewer is final.
  while (chars > 3) {
    const auto last = static_cast<unsigned char>(form.back());
    bool removed = false;
    for (std::size_t i = index.start[last]; i < index.start[last + 1u]; ++i) {
      const Suffix& suffix = list[index.order[i]];
      if (!form.ends_with(suffix.entry)) continue;
      const std::size_t stem_chars = chars - suffix.chars;
      const std::string_view stem = form.substr(0, form.size() - suffix.entry.size());
      if (stem_chars < suffix.min_stem || !guard_allows(suffix.guard, stem, stem_chars)) continue;
      form = stem;
      chars = stem_chars;
      removed = true;
      break;  // a new pass starts from the top of the list
    }
    if (!removed) break;
  }
  return form;
}

}  // namespace

std::string_view strip_suffixes(std::string_view form, StemMode mode) noexcept {
  return mode == StemMode::Conservative ? strip_with(form, data::ConservativeSuffixes, ConservativeIndex)
                                        : strip_with(form, data::AggressiveSuffixes, AggressiveIndex);
}

}  // namespace korvel
