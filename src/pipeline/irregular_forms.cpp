/*
 * Picks the irregular-form table for a stemming mode from two constant objects.
 */
#include "pipeline/irregular_forms.hpp"

#include "data/irregular_forms_table.hpp"

namespace korvel {

const IrregularForms& IrregularForms::for_mode(StemMode mode) noexcept {
  // Static storage matters here: Stemmer keeps the returned reference for its whole life.
  static constexpr IrregularForms conservative(data::ConservativeIrregularForms.view());
  static constexpr IrregularForms aggressive(data::AggressiveIrregularForms.view());
  return mode == StemMode::Conservative ? conservative : aggressive;
}

}  // namespace korvel
