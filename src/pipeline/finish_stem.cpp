#include "pipeline/finish_stem.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/irregular_forms_table.hpp"
#include "pipeline/strip_prefix.hpp"
#include "pipeline/strip_suffixes.hpp"

namespace korvel {
namespace {

// Every irregular form's value fits in a form's own buffer, so putting it
// in place never allocates.
consteval bool irregular_values_fit() {
  for (const auto& row : data::IrregularFormRows) {
    if (row.conservative.size() > text::Form::InlineCapacity || row.aggressive.size() > text::Form::InlineCapacity)
      return false;
  }
  return true;
}
static_assert(irregular_values_fit());

// The stages in order; a lookup the caller rules out is passed over.
template <bool AtOnce>
void finish(text::Form& current, const IrregularForms& irregular, StemMode mode, bool may_be_irregular,
            std::uint32_t prefixes) noexcept {
  if (may_be_irregular) {
    if (const auto value = irregular.lookup(current)) {
      current.assign(*value);
      return;
    }
  }
  // The affix stages only shorten the form, so they work on views of it
  // and the result is moved into place once, at the end. Suffix stripping
  // starts from the character count the form already carries.
  // A prefix is ASCII, so cutting one takes one character a byte.
  const text::FormPart whole = current.part_from(0);
  const std::size_t whole_chars = current.chars();
  const text::FormPart rest = prefixes != 0 ? strip_prefix(whole, whole_chars, prefixes) : whole;
  const std::size_t chars = whole_chars - (whole.size() - rest.size());
  current.keep_only(AtOnce ? strip_suffixes_at_once(rest, chars, mode) : strip_suffixes_in_form(rest, chars, mode));
}

}  // namespace

void finish_stem(text::Form& current, const IrregularForms& irregular, StemMode mode) noexcept {
  finish<false>(current, irregular, mode, true, AllPrefixes);
}

void finish_stem_at_once(text::Form& current, const IrregularForms& irregular, StemMode mode, bool may_be_irregular,
                         std::uint32_t prefixes) noexcept {
  finish<true>(current, irregular, mode, may_be_irregular, prefixes);
}

}  // namespace korvel
