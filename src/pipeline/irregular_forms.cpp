#include "pipeline/irregular_forms.hpp"

namespace korvel {

const IrregularForms& IrregularForms::for_mode(StemMode) noexcept {
  static constexpr IrregularForms empty;
  return empty;
}

std::optional<std::string_view> IrregularForms::lookup(std::string_view) const noexcept {
  return std::nullopt;
}

}  // namespace korvel
