#include "pipeline/stemmer.hpp"

#include <utility>

#include "normalise/normalise_spelling.hpp"
#include "pipeline/fold_case.hpp"
#include "pipeline/strip_prefix.hpp"
#include "pipeline/strip_punctuation.hpp"
#include "pipeline/strip_suffixes.hpp"

namespace korvel {

Form Stemmer::stem(std::string_view word) const {
  // The current form starts as the folded copy of the word; the caller's
  // text is never touched.
  Form current = fold_case(word);

  // Normalisation sees the punctuation, so "isao," is not the dictionary's
  // "isao"; the filter runs only afterwards.
  if (auto respelt = normalise_spelling(current.view())) current = std::move(*respelt);
  strip_punctuation(current);

  // An irregular form is the answer itself: no affix stage runs on it.
  // (Both paths return `current`, so the result is built in place.)
  if (const auto irregular = irregular_forms_.lookup(current.view())) {
    current.assign(*irregular);
    return current;
  }

  // The affix stages only shorten the form, so they work on views of it
  // and the result is moved into place once, at the end.
  std::string_view rest = strip_prefix(current.view());
  rest = strip_suffixes(rest, mode_);
  current.keep_only(rest);
  return current;
}

}  // namespace korvel
