// The shape of a call of stem(word, mode="aggressive"): binding both
// arguments, reading their UTF-8 text in place and containing faults. The
// extension's `stem` and the benchmark's boundary-only function both go
// through here, so the benchmark measures exactly this code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <atomic>
#include <string_view>

#include "binding/arguments.hpp"
#include "binding/errors.hpp"
#include "binding/mode_argument.hpp"
#include "pipeline/stem_mode.hpp"

namespace korvel::binding {

inline constexpr std::array<const char*, 2> StemParameterNames = {"word", "mode"};
inline std::array<std::atomic<PyObject*>, 2> StemParameterObjects{};
inline constexpr Parameters StemParameters = {"stem", StemParameterNames, 1, StemParameterObjects};

// Binds the call and hands `body` the word's text and the mode (Aggressive,
// the default, when the caller gave none); `body` returns a new reference or
// null with an exception set. Binding errors come first, then the word's
// conversion, then the mode's.
template <typename Body>
[[nodiscard]] PyObject* call_with_word_and_mode(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                                                Body&& body) noexcept {
  return contain([&]() -> PyObject* {
    std::array<PyObject*, 2> slots{};
    if (!bind_arguments(StemParameters, args, nargs, kwnames, slots)) return nullptr;
    std::string_view word;
    if (!read_text(slots[0], "word", word)) return nullptr;
    StemMode mode = StemMode::Aggressive;
    if (slots[1] != nullptr && !read_mode(slots[1], mode)) return nullptr;
    return body(word, mode);
  });
}

}  // namespace korvel::binding
