#include "pipeline/strip_punctuation.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "data/punctuation.hpp"
#include "text/ascii.hpp"
#include "text/bytes.hpp"

namespace korvel {
namespace {

// Every character of the set is an ASCII symbol ('!'..'?'), below every
// letter, so a form known to hold no byte there holds none of them, and
// one range test clears a stretch of letters before the exact tests.
consteval bool set_lies_among_symbols() {
  for (const char p : data::PunctuationSet) {
    if (!text::is_symbol(static_cast<unsigned char>(p))) return false;
  }
  return true;
}
static_assert(set_lies_among_symbols());

// The high bit of every lane holding a character of the set; a stretch
// with no symbol needs no exact test.
std::uint64_t punctuation_in(std::uint64_t word) noexcept {
  if (text::symbols_in(word) == 0) return 0;
  return data::punctuation_lanes(word);
}

}  // namespace

void strip_punctuation(text::Form& form) noexcept {
  // Nine words in ten hold none, and the stage before has usually learned
  // that already. Every character of the set is a single ASCII byte, and
  // no byte of a multi-byte character is ASCII, so compacting bytes keeps
  // the UTF-8 whole: find the first eight bytes at a time (the form's
  // padding reads as zero, which is no punctuation), and touch nothing
  // when there is none.
  if (!form.has_symbols()) return;
  const std::size_t size = form.size();
  std::size_t kept = size;
  for (std::size_t at = 0; at < size; at += 8) {
    const std::uint64_t found = punctuation_in(form.bytes_from(at));
    if (found != 0) {
      kept = at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
      break;
    }
  }
  if (kept == size) return;
  // Removing ASCII bytes leaves whether the form is all ASCII as it was,
  // and takes one character each.
  const bool knew_ascii = form.has_cached_ascii();
  const bool ascii = knew_ascii && form.is_ascii();
  const bool knew_chars = form.has_cached_chars();
  const std::size_t chars = knew_chars ? form.chars() : 0;
  char* text = form.writable_data();
  for (std::size_t i = kept; i < size; ++i) {
    if (!data::is_punctuation(text[i])) text[kept++] = text[i];
  }
  form.truncate(kept);
  if (knew_ascii) form.cache_ascii(ascii);
  if (knew_chars) form.cache_chars(chars - (size - kept));
}

}  // namespace korvel
