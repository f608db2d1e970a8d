// IrregularForms: whole forms whose stem cannot be reached by cutting
// affixes, answered straight from a table of the call's mode.
#pragma once

#include <optional>
#include <string_view>

#include "pipeline/stem_mode.hpp"

namespace korvel {

class IrregularForms {
 public:
  // The table of `mode`: built once, shared read-only by every Stemmer.
  [[nodiscard]] static const IrregularForms& for_mode(StemMode mode) noexcept;

  // The stem stored for exactly this form, compared byte for byte.
  [[nodiscard]] std::optional<std::string_view> lookup(std::string_view form) const noexcept;
};

}  // namespace korvel
