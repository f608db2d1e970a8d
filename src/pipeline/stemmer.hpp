// Stemmer: runs the six stages, in a fixed order, on one word; the
// common words take a fast path that fuses them into one pass.
#pragma once

#include <string_view>

#include "pipeline/irregular_forms.hpp"
#include "pipeline/stem_mode.hpp"
#include "text/form.hpp"

namespace korvel {

class Stemmer {
 public:
  explicit Stemmer(StemMode mode) noexcept : irregular_forms_(IrregularForms::for_mode(mode)), mode_(mode) {}

  // Stems one word of valid UTF-8 (the empty word included). Never changes
  // the Stemmer, so one Stemmer may stem any number of words; throws only
  // std::bad_alloc, for a word too large for the memory left.
  [[nodiscard]] text::Form stem(std::string_view word) const;

  // The same by the six stages one after another, for every word: the
  // reference that the fast path is held to, and its fallback. Never
  // inlined: inlined into stem, its bulk kept the compiler from inlining the
  // fast path there in the extension, where every call then paid for a call
  // and for passing the read word through memory.
  [[nodiscard, gnu::noinline]] text::Form stem_staged(std::string_view word) const;

  [[nodiscard]] StemMode mode() const noexcept { return mode_; }

 private:
  const IrregularForms& irregular_forms_;
  StemMode mode_;
};

}  // namespace korvel
