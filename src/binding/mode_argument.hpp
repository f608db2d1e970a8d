// Reading the `mode` argument of stem.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "pipeline/stem_mode.hpp"

namespace korvel::binding {

// Sets `mode` from the `mode` argument `object`, as mode_from_text reads
// its text. A caller's literal "aggressive" or "conservative" is nearly
// always the interpreter's interned str of that text, so those two objects
// are known by identity, before any text is read; every other object, an
// equal str built at run time or a str subclass included, is read as text,
// with the errors of read_text. Returns false with that exception set.
[[nodiscard]] bool read_mode(PyObject* object, StemMode& mode) noexcept;

}  // namespace korvel::binding
