#include "pipeline/strip_punctuation.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "data/punctuation.hpp"
#include "text/ascii.hpp"
#include "text/bytes.hpp"

namespace korvel {
namespace {

// The high bit of every lane holding one of the six characters. All six
// lie in 0x21..0x3F, below every letter, so one range test clears a
// stretch of letters before the exact tests are made.
std::uint64_t punctuation_in(std::uint64_t word) noexcept {
  if (ascii::in_range_of_any(word, 0x21, 0x3F) == 0) return 0;
  std::uint64_t found = 0;
  for (const char p : data::PunctuationSet) found |= ascii::lanes_equal(word, static_cast<unsigned char>(p));
  return found;
}

}  // namespace

void strip_punctuation(Form& form) noexcept {
  // Every character of the set is a single ASCII byte, and no byte of a
  // multi-byte character is ASCII, so compacting bytes keeps the UTF-8
  // whole. Nine words in ten hold none: find the first eight bytes at a
  // time, and touch nothing when there is none.
  char* text = form.data();
  const std::size_t size = form.size();
  std::size_t kept = size;
  for (std::size_t at = 0; at < size; at += 8) {
    const std::size_t count = size - at < 8 ? size - at : 8;
    const std::uint64_t found = punctuation_in(text::load_bytes(text + at, count));
    if (found != 0) {
      kept = at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
      break;
    }
  }
  for (std::size_t i = kept; i < size; ++i) {
    if (!data::is_punctuation(text[i])) text[kept++] = text[i];
  }
  form.truncate(kept);
}

}  // namespace korvel
