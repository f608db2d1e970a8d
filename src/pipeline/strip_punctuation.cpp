#include "pipeline/strip_punctuation.hpp"

#include <cstddef>

#include "data/punctuation.hpp"

namespace korvel {

void strip_punctuation(Form& form) noexcept {
  // Every character of the set is a single ASCII byte, and no byte of a
  // multi-byte character is ASCII, so compacting bytes keeps the UTF-8 whole.
  char* text = form.data();
  const std::size_t size = form.size();
  std::size_t kept = 0;
  while (kept < size && !data::is_punctuation(text[kept])) ++kept;
  for (std::size_t i = kept; i < size; ++i) {
    if (!data::is_punctuation(text[i])) text[kept++] = text[i];
  }
  form.truncate(kept);
}

}  // namespace korvel
