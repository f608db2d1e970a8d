// Argument binding and text conversion for METH_FASTCALL | METH_KEYWORDS
// functions: one static description of the parameters, one binder.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <cstddef>
#include <span>
#include <string_view>

namespace korvel::binding {

// The parameters of a function that takes every parameter by position or
// by keyword, in order, the first `required` of them mandatory.
struct Parameters {
  const char* function;                // its name in messages, without "()"
  std::span<const char* const> names;  // positional-or-keyword, in order
  std::size_t required;
  // One slot a name, for its interned str once a call has passed that
  // keyword: the keyword names of a call are nearly always the interned
  // strs, so later calls match them by identity without reading a text.
  // Each object, once made, is held for the life of the process.
  std::span<std::atomic<PyObject*>> interned;
};

// Binds the arguments of one call to `slots` (one per parameter: a borrowed
// reference, or null when the parameter was not given). On failure returns
// false with a TypeError set, the first failure in this order: too many
// positional arguments, a keyword name that is not a str, an unknown
// keyword, a parameter given twice, a required parameter missing.
[[nodiscard]] bool bind_arguments(const Parameters& parameters, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames, std::span<PyObject*> slots) noexcept;

// Reads the UTF-8 text of a str argument (a str subclass included) in
// place: the bytes belong to the str object and nothing is copied. On
// failure returns false with the exception the caller sees: a TypeError
// "argument '<parameter>': ..." for an object that is not a str, and the
// interpreter's own UnicodeEncodeError for a str with a lone surrogate.
[[nodiscard]] bool read_text(PyObject* object, const char* parameter, std::string_view& text) noexcept;

}  // namespace korvel::binding
