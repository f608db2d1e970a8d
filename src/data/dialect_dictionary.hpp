// DialectDictionary: common ekavian and ikavian forms with their ijekavian
// spelling (covek → čovjek, mliko → mlijeko). Four keys carry a diacritic
// and match only forms typed with it.
#pragma once

#include <array>
#include <string_view>

#include "data/word_table.hpp"

namespace korvel::data {

// clang-format off
inline constexpr WordTable<std::string_view, 62> DialectDictionary{std::array<TableEntry<std::string_view>, 62>{{
    // key       ijekavian
    {"bela",     "bijela"},
    {"beli",     "bijeli"},
    {"belo",     "bijelo"},
    {"beo",      "bijel"},
    {"breg",     "brijeg"},
    {"cediti",   "cijediti"},
    {"cilo",     "cijelo"},
    {"covek",    "čovjek"},
    {"cvi",      "cvijet"},
    {"cviće",    "cvijeće"},
    {"deca",     "djeca"},
    {"decak",    "dječak"},
    {"dete",     "dijete"},
    {"devojka",  "djevojka"},
    {"did",      "djed"},
    {"dite",     "dijete"},
    {"divojka",  "djevojka"},
    {"gde",      "gdje"},
    {"goreti",   "gorjeti"},
    {"hteti",    "htjeti"},
    {"isto",     "isto"},
    {"lep",      "lijep"},
    {"lepa",     "lijepa"},
    {"lepi",     "lijepi"},
    {"lepo",     "lijepo"},
    {"leteti",   "letjeti"},
    {"lik",      "lijek"},
    {"lip",      "lijep"},
    {"lipa",     "lijepa"},
    {"lipo",     "lijepo"},
    {"ljep",     "lijep"},
    {"mesec",    "mjesec"},
    {"misto",    "mjesto"},
    {"mleko",    "mlijeko"},
    {"mliko",    "mlijeko"},
    {"nigde",    "nigdje"},
    {"onde",     "ondje"},
    {"ovde",     "ovdje"},
    {"pesma",    "pjesma"},
    {"pivati",   "pjevati"},
    {"reka",     "rijeka"},
    {"reč",      "riječ"},
    {"sesti",    "sjesti"},
    {"siditi",   "sjediti"},
    {"sin",      "sin"},
    {"smeti",    "smjeti"},
    {"sneg",     "snijeg"},
    {"snig",     "snijeg"},
    {"svet",     "svijet"},
    {"svetski",  "svjetski"},
    {"svit",     "svijet"},
    {"svugde",   "svugdje"},
    {"tilo",     "tijelo"},
    {"već",      "već"},
    {"videti",   "vidjeti"},
    {"viditi",   "vidjeti"},
    {"voleti",   "voljeti"},
    {"vreme",    "vrijeme"},
    {"vridan",   "vrijedan"},
    {"vridnost", "vrijednost"},
    {"zeleti",   "željeti"},
    {"živeti",   "živjeti"},
}}};
// clang-format on

}  // namespace korvel::data
