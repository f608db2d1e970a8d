// The suffix lists: AggressiveSuffixes (92 entries) and ConservativeSuffixes
// (the same list without 13 entries, in the same relative order).
//
// Both come from one table, one row per suffix in Aggressive order, so that
// each row can be checked on its own: the entry, its minimum stem length in
// Aggressive mode, whether Conservative mode lists it too, and its guard.
// Conservative mode needs a stem of at least three characters for every
// entry. Lengths are counted in characters, not bytes.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/utf8.hpp"

namespace korvel::data {

enum class SuffixLists : std::uint8_t { Both, AggressiveOnly };

// A test on the stem that holds in both modes, on top of the minimum
// length: a length of its own, or the one stem the entry is never removed
// from.
struct SuffixGuard {
  std::uint8_t min_stem = 0;    // fewest characters before the entry; 0 for no length of its own
  bool not_after_vrem = false;  // never removed when the stem would be exactly NotAfterVremStem

  friend constexpr auto operator<=>(const SuffixGuard&, const SuffixGuard&) = default;
};

inline constexpr SuffixGuard NoGuard{};
inline constexpr SuffixGuard NotAfterVrem{.not_after_vrem = true};

// At least `chars` characters before the entry.
[[nodiscard]] consteval SuffixGuard at_least(std::uint8_t chars) { return {.min_stem = chars}; }

// The one stem that a NotAfterVrem entry is never removed from.
inline constexpr std::string_view NotAfterVremStem = "vrem";

struct SuffixRow {
  std::string_view entry;
  std::uint8_t aggressive_min_stem;
  SuffixLists lists;
  SuffixGuard guard;
};

using enum SuffixLists;

// clang-format off
inline constexpr SuffixRow SuffixRows[] = {
    // entry  min stem (Aggressive)  lists  guard           // position: Aggressive, Conservative
    {"ovijega",  2, Both,            NoGuard},          //  1    1
    {"ovijemu",  2, Both,            NoGuard},          //  2    2
    {"ovijeg",   2, Both,            NoGuard},          //  3    3
    {"ovijem",   2, Both,            NoGuard},          //  4    4
    {"ovijim",   2, Both,            NoGuard},          //  5    5
    {"ovijih",   2, Both,            NoGuard},          //  6    6
    {"ovijoj",   2, Both,            NoGuard},          //  7    7
    {"ijega",    2, Both,            NoGuard},          //  8    8
    {"ijemu",    2, Both,            NoGuard},          //  9    9
    {"ijem",     2, Both,            NoGuard},          // 10   10
    {"ijih",     2, Both,            NoGuard},          // 11   11
    {"ijim",     2, Both,            NoGuard},          // 12   12
    {"ijog",     2, Both,            NoGuard},          // 13   13
    {"ijoj",     2, Both,            NoGuard},          // 14   14
    {"nijeg",    2, Both,            NoGuard},          // 15   15
    {"nijem",    2, Both,            NoGuard},          // 16   16
    {"nijih",    2, Both,            NoGuard},          // 17   17
    {"nijim",    2, Both,            NoGuard},          // 18   18
    {"nija",     2, Both,            NoGuard},          // 19   19
    {"nije",     2, Both,            NoGuard},          // 20   20
    {"niji",     2, Both,            NoGuard},          // 21   21
    {"niju",     2, Both,            NoGuard},          // 22   22
    {"asmo",     2, Both,            NoGuard},          // 23   23
    {"aste",     2, Both,            NoGuard},          // 24   24
    {"ahu",      2, Both,            NoGuard},          // 25   25
    {"ismo",     2, Both,            NoGuard},          // 26   26
    {"iste",     2, Both,            NoGuard},          // 27   27
    {"jesmo",    2, Both,            NoGuard},          // 28   28
    {"jeste",    2, Both,            NoGuard},          // 29   29
    {"jesu",     2, Both,            NoGuard},          // 30   30
    {"ajući",    2, Both,            NoGuard},          // 31   31
    {"ujući",    2, Both,            NoGuard},          // 32   32
    {"ivši",     2, Both,            NoGuard},          // 33   33
    {"avši",     2, Both,            NoGuard},          // 34   34
    {"jevši",    2, AggressiveOnly,  NoGuard},          // 35    -
    {"nuti",     2, Both,            NoGuard},          // 36   35
    {"iti",      2, Both,            NoGuard},          // 37   36
    {"ati",      2, Both,            NoGuard},          // 38   37
    {"eti",      2, Both,            NoGuard},          // 39   38
    {"uti",      2, Both,            NoGuard},          // 40   39
    {"ela",      2, Both,            NoGuard},          // 41   40
    {"ala",      2, Both,            NoGuard},          // 42   41
    {"alo",      2, Both,            NoGuard},          // 43   42
    {"ilo",      2, Both,            NoGuard},          // 44   43
    {"ili",      2, Both,            NoGuard},          // 45   44
    {"njak",     2, Both,            NoGuard},          // 46   45
    {"nost",     2, Both,            NoGuard},          // 47   46
    {"anje",     2, Both,            NoGuard},          // 48   47
    {"enje",     2, Both,            NoGuard},          // 49   48
    {"stvo",     2, Both,            at_least(7)},      // 50   49
    {"ica",      4, Both,            NoGuard},          // 51   50
    {"ika",      4, Both,            NoGuard},          // 52   51
    {"ice",      4, Both,            NoGuard},          // 53   52
    {"ike",      4, Both,            NoGuard},          // 54   53
    {"jemu",     2, Both,            NoGuard},          // 55   54
    {"jega",     2, Both,            NoGuard},          // 56   55
    {"ama",      2, Both,            at_least(3)},      // 57   56
    {"ima",      2, Both,            at_least(3)},      // 58   57
    {"om",       2, Both,            NoGuard},          // 59   58
    {"em",       3, Both,            NoGuard},          // 60   59
    {"ev",       3, AggressiveOnly,  NoGuard},          // 61    -
    {"og",       2, Both,            NoGuard},          // 62   60
    {"eg",       2, AggressiveOnly,  NoGuard},          // 63    -
    {"im",       2, Both,            NoGuard},          // 64   61
    {"ih",       2, Both,            NoGuard},          // 65   62
    {"oj",       2, Both,            NoGuard},          // 66   63
    {"oh",       2, Both,            NoGuard},          // 67   64
    {"iš",       2, Both,            NoGuard},          // 68   65
    {"ov",       3, Both,            NoGuard},          // 69   66
    {"ši",       2, Both,            NoGuard},          // 70   67
    {"ga",       2, Both,            NoGuard},          // 71   68
    {"mu",       2, Both,            NoGuard},          // 72   69
    {"en",       4, AggressiveOnly,  NotAfterVrem},     // 73    -
    {"ski",      2, AggressiveOnly,  NoGuard},          // 74    -
    {"jeh",      2, AggressiveOnly,  NoGuard},          // 75    -
    {"eš",       2, AggressiveOnly,  NoGuard},          // 76    -
    {"aš",       2, AggressiveOnly,  NoGuard},          // 77    -
    {"am",       2, AggressiveOnly,  NoGuard},          // 78    -
    {"osmo",     2, AggressiveOnly,  NoGuard},          // 79    -
    {"este",     2, AggressiveOnly,  NoGuard},          // 80    -
    {"oše",      2, AggressiveOnly,  NoGuard},          // 81    -
    {"a",        3, Both,            NoGuard},          // 82   70
    {"e",        3, Both,            NoGuard},          // 83   71
    {"i",        3, Both,            NoGuard},          // 84   72
    {"o",        3, Both,            NoGuard},          // 85   73
    {"u",        3, Both,            NoGuard},          // 86   74
    {"la",       2, Both,            NoGuard},          // 87   75
    {"lo",       2, Both,            NoGuard},          // 88   76
    {"li",       2, Both,            NoGuard},          // 89   77
    {"te",       2, Both,            NoGuard},          // 90   78
    {"mo",       2, Both,            NoGuard},          // 91   79
    {"je",       2, AggressiveOnly,  NoGuard},          // 92    -
};
// clang-format on

inline constexpr std::uint8_t ConservativeMinStem = 3;

// One entry of a mode's list, ready for the scan.
struct Suffix {
  std::string_view entry;
  std::uint8_t chars;     // characters in the entry
  std::uint8_t min_stem;  // fewest characters a removal must leave, in this mode
  SuffixGuard guard;
};

namespace detail {

template <std::size_t N>
consteval std::array<Suffix, N> suffix_list(bool conservative) {
  std::array<Suffix, N> list{};
  std::size_t size = 0;
  for (const SuffixRow& row : SuffixRows) {
    if (conservative && row.lists == AggressiveOnly) continue;
    if (size == N) throw "suffix list longer than declared";
    list[size++] = {row.entry, static_cast<std::uint8_t>(text::count_chars(row.entry)),
                    conservative ? ConservativeMinStem : row.aggressive_min_stem, row.guard};
  }
  if (size != N) throw "suffix list shorter than declared";
  return list;
}

}  // namespace detail

inline constexpr std::array<Suffix, 92> AggressiveSuffixes = detail::suffix_list<92>(false);
inline constexpr std::array<Suffix, 79> ConservativeSuffixes = detail::suffix_list<79>(true);

}  // namespace korvel::data
