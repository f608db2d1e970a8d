// LetterRuleExceptions: whole words the letter rules would get wrong, each
// with its fixed result or Unchanged. Keys are case-sensitive: "Cesalj"
// with its capital C is a row, "cesalj" is not.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "data/word_table.hpp"

namespace korvel::data {

inline constexpr std::optional<std::string_view> Unchanged = std::nullopt;

// clang-format off
inline constexpr WordTable<std::optional<std::string_view>, 20> LetterRuleExceptions{
    std::array<TableEntry<std::optional<std::string_view>>, 20>{{
    {"test",     Unchanged},
    {"kuca",     Unchanged},
    {"sesir",    "šešir"},
    {"sasav",    "šašav"},
    {"zutim",    "žutim"},
    {"zutog",    "žutog"},
    {"zdere",    "ždere"},
    {"mladi",    "mlađi"},
    {"cackao",   "čačkao"},
    {"scapca",   "ščapca"},
    {"sasavi",   "šašavi"},
    {"carsaf",   "čaršaf"},
    {"grozde",   "grožđe"},
    {"koncem",   "koncem"},  // the rules alone would give končem
    {"zagreb",   Unchanged},
    {"Cesalj",   Unchanged},
    {"zenscic",  "ženščić"},
    {"ucitelj",  "učitelj"},
    {"stanovi",  Unchanged},
    {"sivajuci", "šivajuči"},
}}};
// clang-format on

}  // namespace korvel::data
