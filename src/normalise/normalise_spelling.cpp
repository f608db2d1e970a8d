#include "normalise/normalise_spelling.hpp"

#include <cstdint>

#include "data/diacritic_dictionary.hpp"
#include "data/dialect_dictionary.hpp"
#include "normalise/letter_rules.hpp"

namespace korvel {

std::optional<Form> normalise_spelling(std::string_view form) {
  // Exactly one source answers: a dictionary value is final, never looked
  // up again nor passed through the letter rules. A word the diacritic
  // dictionary maps to itself is therefore safe from both later sources.
  // Both dictionaries are asked with one hash of the form.
  const std::string_view* value = nullptr;
  const bool diacritic = data::DiacriticDictionary.may_hold(form.size());
  const bool dialect = data::DialectDictionary.may_hold(form.size());
  if (diacritic || dialect) {
    const std::uint64_t hash = data::hash_word(form);
    if (diacritic) value = data::DiacriticDictionary.find(form, hash);
    if (value == nullptr && dialect) value = data::DialectDictionary.find(form, hash);
  }
  if (value != nullptr) {
    if (*value == form) return std::nullopt;
    return Form(*value);
  }
  std::optional<Form> rewritten = apply_letter_rules(form);
  if (rewritten && rewritten->view() == form) return std::nullopt;
  return rewritten;
}

}  // namespace korvel
