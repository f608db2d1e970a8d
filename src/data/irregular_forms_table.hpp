// The irregular forms of both modes: whole forms whose stem cannot be
// reached by cutting affixes (suppletive forms, alternating stems, irregular
// verbs), each with its stem in Conservative and in Aggressive mode. A row
// that maps a form to itself shields that word from the affix stages.
// Absent means the mode's table has no entry for the form.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "data/word_table.hpp"

namespace korvel::data {

// One form with its stem in both modes, kept side by side so that the two tables are filled from a
// single list. The modes may differ, as with "automobil", which stays whole in Conservative mode
// and becomes "auto" in Aggressive mode.
struct IrregularRow {
  std::string_view key;
  std::string_view conservative;
  std::string_view aggressive;
};

// An empty view, recognised by being empty, so a row cannot express "the stem is the empty
// string".
inline constexpr std::string_view Absent{};

// clang-format off
inline constexpr IrregularRow IrregularFormRows[] = {
    // form        Conservative   Aggressive
    {"ljudi",      "čovjek",     "ljud"},
    {"osoba",      "osoba",      "osoba"},
    {"psa",        "pas",        "pas"},
    {"psi",        "pas",        "pas"},
    {"oca",        "otac",       "otac"},
    {"očevi",      "otac",       "otac"},
    {"oči",        "oko",        "oko"},
    {"oko",        "oko",        "oko"},
    {"oku",        "oko",        "oko"},
    {"očima",      "oko",        "oko"},
    {"uši",        "uho",        "uho"},
    {"uho",        "uho",        "uho"},
    {"uhu",        "uho",        "uho"},
    {"ušima",      "uho",        "uho"},
    {"djeca",      "dijete",     "dijete"},
    {"djecu",      "dijete",     "dijete"},
    {"djeci",      "dijete",     "dijete"},
    {"djece",      "dijete",     "dijete"},
    {"dijete",     "djet",       "djet"},
    {"braća",      "brat",       "brat"},
    {"brat",       "brat",       "brat"},
    {"braći",      "brat",       "brat"},
    {"brata",      "brat",       "brat"},
    {"sestra",     "sestra",     "sestra"},
    {"sestru",     "sestra",     "sestra"},
    {"sestre",     "sestra",     "sestra"},
    {"sestrama",   "sestra",     "sestra"},
    {"sunce",      "sunc",       "sunc"},
    {"gradovi",    "grad",       "grad"},
    {"knjige",     "knjiga",     "knjiga"},
    {"polako",     "polak",      "polak"},
    {"vrapca",     "vrabac",     "vrabac"},
    {"vrapci",     "vrabac",     "vrabac"},
    {"vrapce",     "vrabac",     "vrabac"},
    {"vrapcu",     "vrabac",     "vrabac"},
    {"automobil",  "automobil",  "auto"},
    {"zrakoplov",  "zrakoplov",  "zrakopl"},
    {"može",       "moći",       "moći"},
    {"hoće",       "htjeti",     "htjeti"},
    {"neće",       "nehtjeti",   "nehtjeti"},
    {"hoću",       Absent,       "htje"},
    {"neću",       Absent,       "htje"},
    {"rekao",      "rek",        "rek"},
    {"bio",        "bi",         "bi"},
    {"jesam",      Absent,       "jes"},
    {"ići",        "ići",        "id"},
    {"idem",       "ići",        "id"},
    {"išao",       "ići",        "iš"},
    {"doći",       "doći",       "dođ"},
    {"dođem",      "doći",       Absent},
    {"došla",      Absent,       "doš"},
    {"gori",       Absent,       "loš"},
    {"topao",      Absent,       "topl"},
    {"jesti",      Absent,       "jed"},
    {"piti",       Absent,       "pi"},
    {"čuti",       Absent,       "ču"},
    {"znati",      Absent,       "zna"},
};
// clang-format on

namespace detail {

// Picks one mode's column out of the rows, keeping their order and skipping absent stems. `N` must
// be the exact number of stems present, and it is given by hand because it fixes the size of the
// returned array.
template <std::size_t N>
consteval std::array<TableEntry<std::string_view>, N> irregular_entries(bool conservative) {
  std::array<TableEntry<std::string_view>, N> entries{};
  std::size_t size = 0;
  for (const IrregularRow& row : IrregularFormRows) {
    const std::string_view value = conservative ? row.conservative : row.aggressive;
    // "dođem" has no Aggressive stem, so it is left out of that table altogether rather than
    // stored with an empty value.
    if (value.empty()) continue;
    // Checked before the write, so a surplus row stops the build with this message instead of
    // indexing past the array.
    if (size == N) throw "more irregular forms than declared";
    entries[size++] = {row.key, value};
  }
  // Without this check, too large an `N` would leave trailing entries with an empty key and an
  // empty stem in the table.
  if (size != N) throw "fewer irregular forms than declared";
  return entries;
}

}  // namespace detail

// There are 57 rows. Ten have no Conservative stem, which leaves 47, and one has no Aggressive
// stem, which leaves 56. A new row raises the count of each mode it has a stem for, in both places
// where that number stands.
inline constexpr WordTable<std::string_view, 47> ConservativeIrregularForms{detail::irregular_entries<47>(true)};
inline constexpr WordTable<std::string_view, 56> AggressiveIrregularForms{detail::irregular_entries<56>(false)};

}  // namespace korvel::data
