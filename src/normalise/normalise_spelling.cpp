#include "normalise/normalise_spelling.hpp"

#include <cstdint>

#include "data/diacritic_dictionary.hpp"
#include "data/dialect_dictionary.hpp"
#include "normalise/letter_rules.hpp"
#include "text/ascii.hpp"

namespace korvel {

namespace {

// No dictionary value holds an ASCII symbol, so a form a dictionary
// gives needs no punctuation filter.
template <typename Table>
consteval bool values_hold_no_symbols(const Table& table) {
  for (const auto& entry : table.entries()) {
    for (const char byte : entry.value) {
      if (ascii::is_symbol(static_cast<unsigned char>(byte))) return false;
    }
  }
  return true;
}
static_assert(values_hold_no_symbols(data::DiacriticDictionary));
static_assert(values_hold_no_symbols(data::DialectDictionary));

}  // namespace

std::optional<Form> normalise_spelling(const Form& form) {
  // Exactly one source answers: a dictionary value is final, never looked
  // up again nor passed through the letter rules. A word the diacritic
  // dictionary maps to itself is therefore safe from both later sources.
  // Both dictionaries are asked with the form's one hash, which the form
  // keeps for the irregular-forms lookup.
  const std::string_view text = form.view();
  const std::string_view* value = nullptr;
  const bool diacritic = data::DiacriticDictionary.may_hold(text.size());
  const bool dialect = data::DialectDictionary.may_hold(text.size());
  if (diacritic || dialect) {
    const std::uint64_t hash = form.hash();
    if (diacritic) value = data::DiacriticDictionary.find(text, hash);
    if (value == nullptr && dialect) value = data::DialectDictionary.find(text, hash);
  }
  if (value != nullptr) {
    if (*value == text) return std::nullopt;
    std::optional<Form> out(std::in_place, *value);
    out->learn_symbols(false);
    return out;
  }
  std::optional<Form> rewritten = apply_letter_rules(form);
  if (rewritten && rewritten->view() == text) return std::nullopt;
  return rewritten;
}

std::optional<Form> normalise_spelling(std::string_view form) { return normalise_spelling(Form(form)); }

}  // namespace korvel
