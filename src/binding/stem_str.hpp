// The str returned for a stem.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string_view>

#include "text/form.hpp"

namespace korvel::binding {

// A new str of the UTF-8 text `stem`, equal to what new_str gives for it
// (and with its errors), made the cheapest way the stable ABI offers for
// the text at hand; `ascii` says whether every byte of it is ASCII.
[[nodiscard]] PyObject* new_stem_str(std::string_view stem, bool ascii) noexcept;

// The same, for `stem`, the stem of `word` (a str, whose UTF-8 text is
// `word_text`). A stem that is a proper prefix of the word's text,
// as most are, is copied from the word's own characters, with nothing to
// decode; like any str made from text, one of no character or of one
// below U+0100 is then the interpreter's shared object. Any other stem,
// the whole word among them, is made from its text, so that the result is
// never the caller's own object.
[[nodiscard]] PyObject* new_stem_str(PyObject* word, std::string_view word_text, const text::Form& stem) noexcept;

}  // namespace korvel::binding
