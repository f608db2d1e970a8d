#include "pipeline/finish_stem.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/irregular_forms_table.hpp"
#include "data/prefixes.hpp"
#include "pipeline/strip_prefix.hpp"
#include "pipeline/strip_suffixes.hpp"
#include "text/utf8.hpp"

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

}  // namespace

namespace {

// The stages in order; with a head filter (the fast path), a lookup that
// the filter rules out is passed over.
template <bool Filtered>
void finish(text::Form& current, const IrregularForms& irregular, StemMode mode, const HeadFilter* head) noexcept {
  if (!Filtered || head->may_be_irregular(current.size())) {
    if (const auto value = irregular.lookup(current)) {
      current.assign(*value);
      return;
    }
  }
  // The affix stages only shorten the form, so they work on views of it
  // and the result is moved into place once, at the end. Suffix stripping
  // starts from the character count the form already carries.
  // A prefix is ASCII, so cutting one takes one character a byte.
  const std::string_view whole = current.view();
  const std::size_t whole_chars = current.chars();
  const std::uint32_t prefixes = Filtered ? head->prefixes : AllPrefixes;
  const std::string_view rest = prefixes != 0 ? strip_prefix(whole, whole_chars, prefixes) : whole;
  const std::size_t chars = whole_chars - (whole.size() - rest.size());
  current.keep_only(Filtered ? strip_suffixes_at_once(rest, chars, mode) : strip_suffixes_in_form(rest, chars, mode));
}

}  // namespace

void finish_stem(text::Form& current, const IrregularForms& irregular, StemMode mode) noexcept {
  finish<false>(current, irregular, mode, nullptr);
}

void finish_filtered_stem(text::Form& current, const IrregularForms& irregular, StemMode mode,
                          const HeadFilter& head) noexcept {
  finish<true>(current, irregular, mode, &head);
}

}  // namespace korvel
