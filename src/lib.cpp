// The korvel extension module: its one function, `stem`, and its
// initialiser. Everything here is the Python boundary (binding the
// arguments, converting text, containing faults); the stemming itself is
// plain C++ in pipeline/ and normalise/.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <string_view>

#include "binding/errors.hpp"
#include "binding/module_body.hpp"
#include "binding/owned.hpp"
#include "binding/stem_call.hpp"
#include "binding/stem_str.hpp"
#include "pipeline/stem_mode.hpp"
#include "pipeline/stemmer.hpp"

namespace {

using korvel::binding::Owned;

PyObject* stem(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return korvel::binding::call_with_word_and_mode(
      args, nargs, kwnames, [](std::string_view word, korvel::StemMode mode) {
        const korvel::text::Form result = korvel::Stemmer(mode).stem(word);
        return korvel::binding::new_stem_str(result.view(), result.is_ascii());
      });
}

// The method record outlives every function object made from it.
korvel::binding::OneMethod StemMethod = {
    {
        "stem",
        reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(stem)),
        METH_FASTCALL | METH_KEYWORDS,
        "stem(word, mode=\"aggressive\")\n--\n\n",
    },
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef KorvelModule = {
    PyModuleDef_HEAD_INIT,
    "korvel",
    "A natively implemented Python module that reduces Croatian words to their stems.",
    0,        // no per-module state
    nullptr,  // `stem` is added by the module body, not a method table
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Single-phase initialisation with m_size 0: the import system remembers
// the definition, and an import after `del sys.modules["korvel"]` (or in a
// sub-interpreter) calls PyInit_korvel again. This flag refuses every such
// second initialisation. It is set once the module object exists, whether or
// not the rest of the first initialisation succeeds, and never cleared.
std::atomic<bool> initialised{false};

// The API version that PyModule_Create2 is given below: 1013 on every CPython 3.
static_assert(PYTHON_API_VERSION == 1013, "the module is created for C API version 1013");

}  // namespace

PyMODINIT_FUNC PyInit_korvel(void) {
  return korvel::binding::contain([]() -> PyObject* {
    Owned module{PyModule_Create2(&KorvelModule, 1013)};
    if (!module) return nullptr;
    if (initialised.exchange(true, std::memory_order_seq_cst)) {
      PyErr_SetString(PyExc_ImportError, "korvel may be initialised only once per interpreter process");
      return nullptr;
    }
    if (!korvel::binding::add_function(module.get(), StemMethod)) return nullptr;
#ifdef Py_GIL_DISABLED
    // On a free-threaded build, calls from several threads run at once:
    // korvel shares nothing mutable between calls (the one lazily made
    // object, the internal-fault class, is published atomically), so it
    // does not need the GIL, and importing it must not turn it back on.
    if (PyUnstable_Module_SetGIL(module.get(), Py_MOD_GIL_NOT_USED) < 0) return nullptr;
#endif
    return module.release();
  });
}
