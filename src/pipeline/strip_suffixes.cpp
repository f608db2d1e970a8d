#include "pipeline/strip_suffixes.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "data/suffixes.hpp"
#include "text/bytes.hpp"
#include "text/form.hpp"
#include "text/sse2.hpp"
#include "text/utf8.hpp"
#include "text/views.hpp"

#ifdef KORVEL_FAST_PATH_SSE2
#include <emmintrin.h>
#endif

namespace korvel {
namespace {

using data::Suffix;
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
  std::size_t lists = 0;  // lists in use, list 0 among them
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
                                    std::max(suffix.min_stem, suffix.guard.min_stem),
                                    suffix.guard.not_after_vrem,
                                    static_cast<std::uint8_t>(8 * (8 - suffix.entry.size()))};
    }
    index.list_start[lists + 1] = static_cast<std::uint16_t>(filled);
    return static_cast<std::uint8_t>(lists++);
  };
  index.min_form_chars = static_cast<std::size_t>(-1);
  for (const Suffix& suffix : list) {
    const std::size_t stem = std::max(suffix.min_stem, suffix.guard.min_stem);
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
  index.lists = lists;
  return index;
}

constexpr auto AggressiveIndex = index_suffixes(data::AggressiveSuffixes);
constexpr auto ConservativeIndex = index_suffixes(data::ConservativeSuffixes);

// The scan in one pass: each list of the index, with its candidates side
// by side, so that one pass tests them all at once, with no branch on any
// one of them. A candidate's bytes sit where a form's last eight bytes,
// loaded as one number, hold its end (the top bytes), with a mask of
// them; the candidates whose bytes match give a bit each, the candidates
// whose bound the form's character count meets give another, and the
// first candidate with both is the one the list order removes.
constexpr std::size_t ScanWidth = 6;  // candidates a list may hold
// Slots of a list: its candidates, then empty ones; the first empty slot
// past ScanWidth is where a pass that finds no candidate lands.
constexpr std::size_t ScanSlots = 8;
// Character counts from this on are as one: every bound is at most this.
constexpr std::size_t ScanCharsCap = 15;

struct ScanList {
  // Candidate i in slot i; an empty slot has an empty mask and no bound.
  alignas(16) std::array<std::uint64_t, ScanWidth> masks{};
  alignas(16) std::array<std::uint64_t, ScanWidth> bytes{};
  // By min(chars, ScanCharsCap): bit 2i when candidate i may come off a
  // form of that many characters, its bound being the fewest characters
  // of the entry and of what its removal must leave.
  std::array<std::uint16_t, ScanCharsCap + 1> allowed{};
  // What removing the candidate takes off: its bytes and its characters.
  // A candidate that removes no bytes stops the scan (see the guard below),
  // as does the slot past the last candidate, where a pass that finds
  // none lands.
  std::array<std::uint8_t, ScanSlots> size{};
  std::array<std::uint8_t, ScanSlots> chars{};
};

static_assert(2 * ScanWidth <= 16, "a bit pair for each candidate in one sixteen-bit mask");
static_assert(ScanWidth % 2 == 0 && ScanWidth < ScanSlots, "candidates in pairs, and an empty slot after them");

template <const SuffixIndex& Index>
consteval std::array<ScanList, Index.lists> scan_lists() {
  std::array<ScanList, Index.lists> lists{};
  const auto top_bytes = [](std::uint64_t value, std::size_t size) {
    return size == 8 ? value : value << (8 * (8 - size));
  };
  const auto mask_of = [](std::size_t size) {
    return size == 8 ? ~std::uint64_t{0} : ~std::uint64_t{0} << (8 * (8 - size));
  };
  for (std::size_t l = 0; l < Index.lists; ++l) {
    ScanList& scan = lists[l];
    std::size_t slot = 0;
    const auto add = [&](std::uint64_t bytes, std::size_t size, std::size_t removed_size, std::size_t removed_chars,
                         auto&& allowed_at) {
      if (slot == ScanWidth) throw "a suffix list holds more candidates than a pass tests";
      scan.masks[slot] = mask_of(size);
      scan.bytes[slot] = top_bytes(bytes, size);
      scan.size[slot] = static_cast<std::uint8_t>(removed_size);
      scan.chars[slot] = static_cast<std::uint8_t>(removed_chars);
      for (std::size_t chars = 0; chars <= ScanCharsCap; ++chars) {
        if (allowed_at(chars)) scan.allowed[chars] |= static_cast<std::uint16_t>(1u << (2 * slot));
      }
      ++slot;
    };
    for (std::size_t i = Index.list_start[l]; i < Index.list_start[l + 1]; ++i) {
      const Candidate& candidate = Index.candidates[i];
      const std::size_t bound = candidate.chars + candidate.min_stem;
      // The bound decides whether the form is long enough in bytes too, so
      // that bytes of the load before the form never count as its own.
      if (bound < candidate.size) throw "a suffix bound shorter than its entry's bytes";
      if (bound > ScanCharsCap) throw "a suffix bound past the capped character count";
      if (candidate.not_after_vrem) {
        // The guard as a candidate of its own, just before its entry: the
        // whole form being the guarded stem with the entry matches it, and
        // it stops the scan. That is what the guard does only because no
        // candidate comes after the entry in its list: passing over the
        // entry then ends the pass with nothing removed.
        if (i + 1 != Index.list_start[l + 1]) throw "a guarded suffix that is not the last of its list";
        const std::size_t stem_size = data::NotAfterVremStem.size();
        const std::size_t whole = stem_size + candidate.size;
        if (whole > 8) throw "a guarded stem and suffix longer than one load";
        const std::size_t whole_chars = text::count_chars(data::NotAfterVremStem) + candidate.chars;
        if (whole_chars >= ScanCharsCap || whole_chars < bound) throw "a guarded form the scan cannot tell";
        const std::uint64_t guarded =
            load_bytes(data::NotAfterVremStem.data(), stem_size) | (candidate.bytes << (8 * stem_size));
        add(guarded, whole, 0, 0, [=](std::size_t chars) { return chars == whole_chars; });
      }
      add(candidate.bytes, candidate.size, candidate.size, candidate.chars,
          [=](std::size_t chars) { return chars >= bound; });
    }
  }
  return lists;
}

constexpr auto AggressiveScan = scan_lists<AggressiveIndex>();
constexpr auto ConservativeScan = scan_lists<ConservativeIndex>();

// A form's last eight bytes, as a pass compares them: in both halves of
// a vector register with SSE2, else as a number.
#ifdef KORVEL_FAST_PATH_SSE2
using Tail = __m128i;
#else
using Tail = std::uint64_t;
#endif

// The eight bytes before `end`, a point in a form's text, read as one
// load across whatever eight-byte words hold them.
[[gnu::always_inline]] inline Tail tail_before(const char* end) noexcept {
#ifdef KORVEL_FAST_PATH_SSE2
  const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(end - 8));
  return _mm_unpacklo_epi64(tail, tail);
#else
  return text::load_8(end - 8);
#endif
}

// The same bytes, read from the two aligned eight-byte words that hold
// them, which are the form's (its text starts at an aligned address, with
// its padding before and after). The form was just written a word at a
// time: a load of one such word is handed on from the store still in
// flight, where one load across two of them waits for both to be
// written. The first pass reads so; by the next, the stores are done.
[[gnu::always_inline]] inline Tail tail_before_aligned(const char* end) noexcept {
  const std::size_t offset = reinterpret_cast<std::uintptr_t>(end) % text::Form::TextAlignment;
  const char* word = end - offset;
  const auto shift = static_cast<int>(8 * offset);
#ifdef KORVEL_FAST_PATH_SSE2
  // In a vector register a shift by 64 leaves nothing: when the end is
  // aligned, the word after adds nothing.
  const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(word - 8));
  const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(word));
  const __m128i tail =
      _mm_or_si128(_mm_srl_epi64(low, _mm_cvtsi32_si128(shift)), _mm_sll_epi64(high, _mm_cvtsi32_si128(64 - shift)));
  return _mm_unpacklo_epi64(tail, tail);
#else
  // Shifting `high` in two steps keeps each shift under 64.
  return (text::load_8(word - 8) >> shift) | ((text::load_8(word) << 1) << (63 - shift));
#endif
}

// The candidates of `scan` that end `tail`, as bit 2i for candidate i (and
// bits between them that mean nothing, as do those past the candidates).
[[gnu::always_inline]] inline unsigned matching(const ScanList& scan, Tail tail) noexcept {
#ifdef KORVEL_FAST_PATH_SSE2
  // Two candidates a compare, each as two 32-bit halves; the halves' masks
  // packed to one byte each and then to one bit each.
  const auto pair = [&](std::size_t k) {
    const __m128i masks = _mm_load_si128(reinterpret_cast<const __m128i*>(scan.masks.data() + 2 * k));
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(scan.bytes.data() + 2 * k));
    return _mm_cmpeq_epi32(_mm_and_si128(tail, masks), bytes);
  };
  static_assert(ScanWidth == 6, "three compares of two candidates");
  const __m128i first = _mm_packs_epi32(pair(0), pair(1));
  const __m128i last = _mm_packs_epi32(pair(2), pair(2));
  const auto halves = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(first, last)));
  return halves & (halves >> 1);
#else
  unsigned found = 0;
  for (std::size_t i = 0; i < ScanWidth; ++i) {
    found |= static_cast<unsigned>((tail & scan.masks[i]) == scan.bytes[i]) << (2 * i);
  }
  return found;
#endif
}

// The list a pass over `part` tests: by its last two bytes, each read on
// its own (one byte of a word just stored is handed on at once). For a
// part of fewer bytes they are the form's bytes before it, or its padding,
// and so counted back from the end.
template <const SuffixIndex& Index, const auto& Scan>
[[gnu::always_inline]] inline const ScanList& list_for(std::string_view part) noexcept {
  const char* end = part.data() + part.size();
  const auto last = static_cast<unsigned char>(end[-1]);
  const auto second = static_cast<unsigned char>(end[-2]);
  return Scan[Index.list_of[Index.group_of[last]][second]];
}

template <const SuffixIndex& Index, const auto& Scan>
std::string_view strip_at_once(std::string_view part, std::size_t chars) noexcept {
  // Every byte read is the form's: its text before the part or its
  // padding, even for a part of no bytes, and at most the eight bytes
  // after the part's end.
  static_assert(text::Form::Padding >= 8, "a pass reads the eight bytes before a part's end");
  const ScanList* scan = &list_for<Index, Scan>(part);
  Tail tail = tail_before_aligned(part.data() + part.size());
  for (;;) {
    // Only the allowed bits (even, below 2 * ScanWidth) count; past them
    // all, the empty slot where a pass that finds nothing lands.
    const unsigned found = matching(*scan, tail) & scan->allowed[std::min(chars, ScanCharsCap)];
    const auto slot = static_cast<std::size_t>(std::countr_zero(found | (1u << (2 * ScanWidth)))) / 2;
    const std::size_t removed = scan->size[slot];
    if (removed == 0) break;
    chars -= scan->chars[slot];
    part = text::first_bytes(part, part.size() - removed);
    // A new pass starts from the top of the list of the new ending.
    scan = &list_for<Index, Scan>(part);
    tail = tail_before(part.data() + part.size());
  }
  return part;
}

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

std::string_view strip_suffixes_in_form(text::FormPart part, std::size_t chars, StemMode mode) noexcept {
  return mode == StemMode::Conservative ? strip_with<ConservativeIndex, true>(part.view(), chars)
                                        : strip_with<AggressiveIndex, true>(part.view(), chars);
}

std::string_view strip_suffixes_at_once(text::FormPart part, std::size_t chars, StemMode mode) noexcept {
  return mode == StemMode::Conservative ? strip_at_once<ConservativeIndex, ConservativeScan>(part.view(), chars)
                                        : strip_at_once<AggressiveIndex, AggressiveScan>(part.view(), chars);
}

std::string_view strip_suffixes(std::string_view form, StemMode mode) noexcept {
  return strip_suffixes(form, text::count_chars(form), mode);
}

}  // namespace korvel
