#include "binding/stem_str.hpp"

#include <cstddef>

#include "binding/errors.hpp"

namespace korvel::binding {
namespace {

// Stems of at most this many bytes are widened on the stack.
constexpr std::size_t WidenedBytes = 64;

static_assert(sizeof(wchar_t) == 4, "a wchar_t holds any character");

// The characters of `text` into `out`, when every one of them is of one or
// two bytes, well formed; -1 otherwise. (Croatian letters are two-byte
// characters: U+0106 to U+017E.)
Py_ssize_t widen(std::string_view text, wchar_t* out) noexcept {
  Py_ssize_t n = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      out[n++] = static_cast<wchar_t>(lead);
      at += 1;
      continue;
    }
    // A lead of a two-byte character that is not overlong, and its
    // continuation.
    if (lead < 0xC2 || lead > 0xDF || at + 1 == text.size()) return -1;
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if ((next & 0xC0) != 0x80) return -1;
    out[n++] = static_cast<wchar_t>(((lead & 0x1F) << 6) | (next & 0x3F));
    at += 2;
  }
  return n;
}

}  // namespace

PyObject* new_stem_str(std::string_view stem, bool ascii) noexcept {
  // An ASCII text is its own Latin-1, and that decoder does the least.
  if (ascii) return PyUnicode_DecodeLatin1(stem.data(), static_cast<Py_ssize_t>(stem.size()), nullptr);
  // UTF-8 with a character beyond ASCII costs the interpreter's decoder a
  // first string, of ASCII, and then a second of the wider kind; from wide
  // characters it makes the one string of the right kind straight away.
  if (stem.size() <= WidenedBytes) {
    wchar_t wide[WidenedBytes];
    const Py_ssize_t chars = widen(stem, wide);
    if (chars >= 0) return PyUnicode_FromWideChar(wide, chars);
  }
  return new_str(stem);
}

}  // namespace korvel::binding
