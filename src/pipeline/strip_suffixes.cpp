#include "pipeline/strip_suffixes.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "data/suffixes.hpp"
#include "text/bytes.hpp"
#include "text/form.hpp"
#include "text/utf8.hpp"
#include "text/views.hpp"

namespace korvel {
namespace {

using data::Suffix;
using data::SuffixGuard;
using text::load_bytes;

// An entry ready for matching: its bytes as one little-endian number (no
// entry is longer than 8 bytes), so that testing whether a form ends with
// it is a shift and a compare.
struct Candidate {
  std::uint64_t bytes;
  std::uint8_t size;
  std::uint8_t chars;
  // The fewest characters its removal must leave: the row's minimum and
  // its guard's, in one number, so that a pass tests one bound.
  std::uint8_t min_stem;
  bool not_after_vrem;  // the one guard that is not a length
  std::uint8_t shift;   // 8 * (8 - size): moves the last eight bytes of a form onto `bytes`
};

// The entries of a list that a form can end with, by the form's last two
// bytes. Entries are grouped by their last byte; within a group, a form
// whose second-to-last byte is c can only end with the group's one-byte
// entries and its longer entries whose second-to-last byte is c. Each such
// list keeps the list's order, so the first entry in it that passes every
// test is the first such entry of the whole list, exactly as a scan from
// the top would find it, and a pass tests only a handful of entries.
struct SuffixIndex {
  static constexpr std::size_t MaxGroups = 32;
  static constexpr std::size_t MaxLists = 160;
  static constexpr std::size_t MaxCandidates = 640;

  std::array<std::uint8_t, 256> group_of{};                        // last byte -> group, 0 for none
  std::array<std::array<std::uint8_t, 256>, MaxGroups> list_of{};  // group, second-to-last byte -> list
  std::array<std::uint16_t, MaxLists + 1> list_start{};            // list l: candidates[start[l], start[l + 1])
  std::array<Candidate, MaxCandidates> candidates{};
  // The fewest characters a form needs for any entry to come off it: the
  // entry's own and the fewest its removal must leave, by the row's
  // minimum stem length and its guard. A shorter form is final.
  std::size_t min_form_chars = 0;
};

template <std::size_t N>
consteval SuffixIndex index_suffixes(const std::array<Suffix, N>& list) {
  SuffixIndex index;
  std::size_t groups = 1;  // group 0: no entry ends in the byte
  std::size_t lists = 1;   // list 0: empty
  std::size_t filled = 0;
  const auto byte_at = [](std::string_view entry, std::size_t from_end) {
    return static_cast<unsigned char>(entry[entry.size() - 1 - from_end]);
  };
  // Appends the entries of `list` that a form ending in (second, last) can
  // end with, in list order, as a new candidate list; returns its number.
  const auto add_list = [&](unsigned char last, int second) {
    if (lists == SuffixIndex::MaxLists) throw "too many suffix lists";
    index.list_start[lists] = static_cast<std::uint16_t>(filled);
    for (const Suffix& suffix : list) {
      if (byte_at(suffix.entry, 0) != last) continue;
      if (suffix.entry.size() > 1 && byte_at(suffix.entry, 1) != second) continue;
      if (suffix.entry.size() > 8) throw "a suffix longer than 8 bytes";
      if (filled == SuffixIndex::MaxCandidates) throw "too many suffix candidates";
      index.candidates[filled++] = {load_bytes(suffix.entry.data(), suffix.entry.size()),
                                    static_cast<std::uint8_t>(suffix.entry.size()),
                                    suffix.chars,
                                    std::max(suffix.min_stem, data::guard_min_stem(suffix.guard)),
                                    suffix.guard == SuffixGuard::NotAfterVrem,
                                    static_cast<std::uint8_t>(8 * (8 - suffix.entry.size()))};
    }
    index.list_start[lists + 1] = static_cast<std::uint16_t>(filled);
    return static_cast<std::uint8_t>(lists++);
  };
  index.min_form_chars = static_cast<std::size_t>(-1);
  for (const Suffix& suffix : list) {
    const std::size_t stem = std::max(suffix.min_stem, data::guard_min_stem(suffix.guard));
    index.min_form_chars = std::min(index.min_form_chars, suffix.chars + stem);
  }
  std::array<bool, 256> is_last{};
  for (const Suffix& suffix : list) is_last[byte_at(suffix.entry, 0)] = true;
  for (std::size_t last = 0; last < 256; ++last) {
    if (!is_last[last]) continue;
    if (groups == SuffixIndex::MaxGroups) throw "too many suffix groups";
    const std::size_t group = groups++;
    index.group_of[last] = static_cast<std::uint8_t>(group);
    const std::uint8_t one_byte_only = add_list(static_cast<unsigned char>(last), -1);
    std::array<bool, 256> is_second{};
    for (const Suffix& suffix : list) {
      if (suffix.entry.size() > 1 && byte_at(suffix.entry, 0) == last) is_second[byte_at(suffix.entry, 1)] = true;
    }
    for (std::size_t second = 0; second < 256; ++second) {
      index.list_of[group][second] =
          is_second[second] ? add_list(static_cast<unsigned char>(last), static_cast<int>(second)) : one_byte_only;
    }
  }
  return index;
}

constexpr auto AggressiveIndex = index_suffixes(data::AggressiveSuffixes);
constexpr auto ConservativeIndex = index_suffixes(data::ConservativeSuffixes);

// InForm: `form` is part of a text::Form's text, so the eight bytes
// before its end are in the form's buffer (its padding comes first) and
// each pass reads them with one load; the bytes of that load before the
// part are shifted out before any compare.
static_assert(text::Form::Padding >= 8, "strip_with<..., true> reads the eight bytes before a part's end");

template <const SuffixIndex& Index, bool InForm>
std::string_view strip_with(std::string_view form, std::size_t chars) noexcept {
  // Every form the loop looks at holds at least Index.min_form_chars
  // characters, so at least as many bytes: the scan reads its last two.
  static_assert(Index.min_form_chars >= 2, "a suffix whose removal may leave nothing");
  while (chars >= Index.min_form_chars) {
    const std::size_t size = form.size();
    // The last eight bytes, as they end the form: with no branch on how
    // many there are. Outside a form, the bytes of a form shorter than
    // eight are loaded and moved up, below them zeros. Either way a
    // candidate no longer than the form compares with its own bytes.
    std::uint64_t tail;
    if constexpr (InForm) {
      tail = text::load_8(form.data() + size - 8);
    } else {
      const std::size_t loaded = size < 8 ? size : 8;
      if constexpr (Index.min_form_chars >= 4) {
        tail = text::load_4_to_8(form.data() + size - loaded, loaded);
      } else {
        tail = load_bytes(form.data() + size - loaded, loaded);
      }
      tail <<= 8 * (8 - loaded);
    }
    const std::size_t group = Index.group_of[static_cast<unsigned char>(form[size - 1])];
    if (group == 0) break;
    const std::size_t candidates = Index.list_of[group][static_cast<unsigned char>(form[size - 2])];
    bool removed = false;
    for (std::size_t i = Index.list_start[candidates]; i < Index.list_start[candidates + 1]; ++i) {
      const Candidate& suffix = Index.candidates[i];
      if (suffix.size > size || tail >> suffix.shift != suffix.bytes) continue;
      const std::size_t stem_chars = chars - suffix.chars;
      const std::string_view stem = text::first_bytes(form, size - suffix.size);
      if (stem_chars < suffix.min_stem || (suffix.not_after_vrem && stem == data::NotAfterVremStem)) continue;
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

std::string_view strip_suffixes(std::string_view form, std::size_t chars, StemMode mode) noexcept {
  return mode == StemMode::Conservative ? strip_with<ConservativeIndex, false>(form, chars)
                                        : strip_with<AggressiveIndex, false>(form, chars);
}

std::string_view strip_suffixes_in_form(std::string_view part, std::size_t chars, StemMode mode) noexcept {
  return mode == StemMode::Conservative ? strip_with<ConservativeIndex, true>(part, chars)
                                        : strip_with<AggressiveIndex, true>(part, chars);
}

std::string_view strip_suffixes(std::string_view form, StemMode mode) noexcept {
  return strip_suffixes(form, text::count_chars(form), mode);
}

}  // namespace korvel
