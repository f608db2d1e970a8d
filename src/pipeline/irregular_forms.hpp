// IrregularForms: whole forms whose stem cannot be reached by cutting
// affixes, answered straight from a table of the call's mode.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "data/word_table.hpp"
#include "pipeline/stem_mode.hpp"
#include "text/form.hpp"

namespace korvel {

class IrregularForms {
 public:
  using Entry = data::TableEntry<std::string_view>;

  constexpr explicit IrregularForms(data::WordTableView<std::string_view> table) noexcept : table_(table) {}

  // The table of `mode`. Both tables are laid down at compile time and
  // shared read-only by every Stemmer, so nothing is built per call.
  [[nodiscard]] static const IrregularForms& for_mode(StemMode mode) noexcept;

  // The stem stored for exactly this form (whole, byte for byte), or nothing.
  [[nodiscard]] std::optional<std::string_view> lookup(std::string_view form) const noexcept {
    const std::string_view* value = table_.find(form);
    if (value == nullptr) return std::nullopt;
    return *value;
  }

  // The same for a form, with the hash it already carries when the stages
  // before left its text unchanged.
  [[nodiscard]] std::optional<std::string_view> lookup(const text::Form& form) const noexcept {
    if (!table_.may_hold(form.size())) return std::nullopt;
    const std::string_view* value = table_.find(form.view(), form.hash());
    if (value == nullptr) return std::nullopt;
    return *value;
  }

  [[nodiscard]] std::span<const Entry> entries() const noexcept { return table_.entries(); }

 private:
  data::WordTableView<std::string_view> table_;
};

}  // namespace korvel
