// korvel_floor: the cost of korvel's Python boundary alone. Its one
// function, echo(word, mode="aggressive"), binds and converts its arguments
// with the very code `stem` uses and returns a new str made from the
// word's UTF-8, without stemming it. Built for the benchmark only.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string_view>

#include "binding/errors.hpp"
#include "binding/stem_call.hpp"

namespace {

PyObject* echo(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return korvel::binding::call_with_word_and_mode(
      args, nargs, kwnames, [](std::string_view word, korvel::StemMode) { return korvel::binding::new_str(word); });
}

PyMethodDef FloorMethods[] = {
    {"echo", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(echo)), METH_FASTCALL | METH_KEYWORDS,
     "echo(word, mode=\"aggressive\")\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef FloorModule = {
    PyModuleDef_HEAD_INIT, "korvel_floor", nullptr, 0, FloorMethods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_korvel_floor(void) { return PyModule_Create(&FloorModule); }
