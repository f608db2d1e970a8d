#include "normalise/normalise_spelling.hpp"

#include <cstdint>

#include "data/diacritic_dictionary.hpp"
#include "data/dialect_dictionary.hpp"
#include "normalise/apply_letter_rules.hpp"
#include "text/ascii.hpp"

namespace korvel::normalise {

namespace {

// No dictionary value holds an ASCII symbol, so a form a dictionary
// gives needs no punctuation filter.
template <typename Table>
consteval bool values_hold_no_symbols(const Table& table) {
  for (const auto& entry : table.entries()) {
    for (const char byte : entry.value) {
      if (text::is_symbol(static_cast<unsigned char>(byte))) return false;
    }
  }
  return true;
}
static_assert(values_hold_no_symbols(data::DiacriticDictionary));
static_assert(values_hold_no_symbols(data::DialectDictionary));

}  // namespace

const std::string_view* dictionary_spelling(std::string_view text, std::uint64_t hash) noexcept {
  // The diacritic dictionary first: a word it maps to itself is therefore
  // safe from the dialect dictionary and the letter rules.
  const std::string_view* value = nullptr;
  if (data::DiacriticDictionary.may_hold(text.size())) value = data::DiacriticDictionary.find(text, hash);
  if (value == nullptr && data::DialectDictionary.may_hold(text.size())) {
    value = data::DialectDictionary.find(text, hash);
  }
  return value;
}

std::optional<text::Form> normalise_spelling(const text::Form& form) {
  // Exactly one source answers: a dictionary value is final, never looked
  // up again nor passed through the letter rules. Both dictionaries are
  // asked with the form's one hash, which the form keeps for the
  // irregular-forms lookup; it is worked out only when a dictionary holds
  // words of the form's length.
  const std::string_view text = form.view();
  const bool may_hold =
      data::DiacriticDictionary.may_hold(text.size()) || data::DialectDictionary.may_hold(text.size());
  const std::string_view* value = may_hold ? dictionary_spelling(text, form.hash()) : nullptr;
  if (value != nullptr) {
    if (*value == text) return std::nullopt;
    std::optional<text::Form> out(std::in_place, *value);
    out->cache_symbols(false);
    return out;
  }
  std::optional<text::Form> rewritten = apply_letter_rules(form);
  if (rewritten && rewritten->view() == text) return std::nullopt;
  return rewritten;
}

std::optional<text::Form> normalise_spelling(std::string_view form) { return normalise_spelling(text::Form(form)); }

}  // namespace korvel::normalise
