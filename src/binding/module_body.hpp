// Filling a freshly created module with one built-in function.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace korvel::binding {

// A method record and the end marker after it: the one function that
// add_function adds.
using OneMethod = PyMethodDef[2];

// Creates the one function described by `method[0]`, bound to `module`
// (its __self__) and carrying the module's name as __module__, stores it as
// the module attribute of its name, and appends its __name__ to the
// module's __all__ (creating the list when the module has none). Returns
// false with an exception set, and then the attribute is gone again; a
// failed append to __all__ is an internal fault. `method` must outlive the
// function object, so it is static data.
[[nodiscard]] bool add_function(PyObject* module, OneMethod& method);

}  // namespace korvel::binding
