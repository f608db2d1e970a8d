#include "normalise/normalise_spelling.hpp"

#include "data/diacritic_dictionary.hpp"
#include "data/dialect_dictionary.hpp"
#include "normalise/letter_rules.hpp"

namespace korvel {

std::optional<Form> normalise_spelling(std::string_view form) {
  // Exactly one source answers: a dictionary value is final, never looked
  // up again nor passed through the letter rules. A word the diacritic
  // dictionary maps to itself is therefore safe from both later sources.
  const std::string_view* value = data::DiacriticDictionary.find(form);
  if (value == nullptr) value = data::DialectDictionary.find(form);
  if (value != nullptr) {
    if (*value == form) return std::nullopt;
    return Form(*value);
  }
  std::optional<Form> rewritten = apply_letter_rules(form);
  if (rewritten && rewritten->view() == form) return std::nullopt;
  return rewritten;
}

}  // namespace korvel
