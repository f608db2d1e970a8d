// The str returned for a stem.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string_view>

namespace korvel::binding {

// A new str of the UTF-8 text `stem`, equal to what new_str gives for it
// (and with its errors), made the cheapest way the stable ABI offers for
// the text at hand; `ascii` says whether every byte of it is ASCII.
[[nodiscard]] PyObject* new_stem_str(std::string_view stem, bool ascii) noexcept;

}  // namespace korvel::binding
