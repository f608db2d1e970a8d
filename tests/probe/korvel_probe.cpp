// korvel_probe: reaches the binding code's failure paths from Python tests.
// It is built with the tests only and never installed.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "binding/errors.hpp"
#include "binding/module_body.hpp"
#include "binding/owned.hpp"

namespace {

using korvel::binding::contain;
using korvel::binding::Owned;
using korvel::binding::PendingError;
using korvel::binding::take_pending_error;

// fault(kind): raises inside the containment, as a fault of that kind would.
PyObject* fault(PyObject*, PyObject* arg) {
  const char* kind = PyUnicode_AsUTF8(arg);
  if (kind == nullptr) return nullptr;
  const std::string_view k(kind);
  return contain([&]() -> PyObject* {
    if (k == "message") throw std::runtime_error("the invariant broke");
    if (k == "no message") throw std::runtime_error("");
    if (k == "not an exception") throw 42;
    if (k == "memory") throw std::bad_alloc();
    if (k == "silent null") return nullptr;
    if (k == "result and exception") {
      PyErr_SetString(PyExc_ValueError, "left pending");
      Py_RETURN_NONE;
    }
    Py_RETURN_NONE;
  });
}

// new_str(bytes): the result conversion, fed raw bytes.
PyObject* new_str(PyObject*, PyObject* arg) {
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(arg, &data, &size) < 0) return nullptr;
  return contain([&] { return korvel::binding::new_str({data, static_cast<std::size_t>(size)}); });
}

// The object allocator, made to fail for as long as a FailingObjectMemory
// lives: str objects come from it, so making one fails as it does when the
// interpreter runs out of memory.
PyMemAllocatorEx working_object_allocator{};

void* no_memory(void*, std::size_t) { return nullptr; }
void* no_memory_calloc(void*, std::size_t, std::size_t) { return nullptr; }
void* no_memory_realloc(void*, void*, std::size_t) { return nullptr; }
void free_as_before(void*, void* pointer) { working_object_allocator.free(working_object_allocator.ctx, pointer); }

class FailingObjectMemory {
 public:
  FailingObjectMemory() {
    PyMem_GetAllocator(PYMEM_DOMAIN_OBJ, &working_object_allocator);
    PyMemAllocatorEx failing = {nullptr, no_memory, no_memory_calloc, no_memory_realloc, free_as_before};
    PyMem_SetAllocator(PYMEM_DOMAIN_OBJ, &failing);
  }
  ~FailingObjectMemory() { PyMem_SetAllocator(PYMEM_DOMAIN_OBJ, &working_object_allocator); }
  FailingObjectMemory(const FailingObjectMemory&) = delete;
  FailingObjectMemory& operator=(const FailingObjectMemory&) = delete;
};

// new_str_without_memory(bytes): the result conversion while the
// interpreter's object memory is exhausted.
PyObject* new_str_without_memory(PyObject*, PyObject* arg) {
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(arg, &data, &size) < 0) return nullptr;
  return contain([&]() -> PyObject* {
    FailingObjectMemory exhausted;
    return korvel::binding::new_str({data, static_cast<std::size_t>(size)});
  });
}

PyObject* echo(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject*) {
  (void)args;
  return PyLong_FromSsize_t(nargs);
}

korvel::binding::OneMethod EchoMethod = {
    {"echo", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(echo)), METH_FASTCALL | METH_KEYWORDS,
     "echo()\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

// add_function(module): the module body, run on any module object.
PyObject* add_function(PyObject*, PyObject* module) {
  return contain([&]() -> PyObject* {
    if (!korvel::binding::add_function(module, EchoMethod)) return nullptr;
    Py_RETURN_NONE;
  });
}

// vectorcall(function, args, kwnames): a call made the way only C code can,
// for instance with keyword names that are not str.
PyObject* vectorcall(PyObject*, PyObject* args) {
  PyObject* function = nullptr;
  PyObject* positional = nullptr;
  PyObject* kwnames = nullptr;
  if (!PyArg_ParseTuple(args, "OO!O:vectorcall", &function, &PyTuple_Type, &positional, &kwnames)) {
    return nullptr;
  }
  if (kwnames == Py_None) kwnames = nullptr;
  if (kwnames != nullptr && !PyTuple_Check(kwnames)) {
    PyErr_SetString(PyExc_TypeError, "kwnames must be a tuple or None");
    return nullptr;
  }
  const Py_ssize_t keywords = kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0;
  const Py_ssize_t nargs = PyTuple_GET_SIZE(positional) - keywords;
  if (nargs < 0) {
    PyErr_SetString(PyExc_ValueError, "args must hold the keyword values after the positional ones");
    return nullptr;
  }
  return PyObject_Vectorcall(function, &PyTuple_GET_ITEM(positional, 0), static_cast<size_t>(nargs), kwnames);
}

// What running code in a sub-interpreter gave: the str value of `result`
// in its namespace, or the exception it raised as "Type: text". It is
// copied out as bytes, since no object may pass between interpreters.
std::string outcome_of(PyObject* namespace_dict, bool ran) {
  if (ran) {
    PyObject* result = PyDict_GetItemString(namespace_dict, "result");  // borrowed
    if (result == nullptr) return "ok";
    Owned text{PyObject_Str(result)};
    const char* utf8 = text ? PyUnicode_AsUTF8(text.get()) : nullptr;
    if (utf8 != nullptr) return std::string("ok: ") + utf8;
  }
  const PendingError pending = take_pending_error();
  std::string described = pending.type ? reinterpret_cast<PyTypeObject*>(pending.type.get())->tp_name : "?";
  Owned text{pending.value ? PyObject_Str(pending.value.get()) : nullptr};
  const char* utf8 = text ? PyUnicode_AsUTF8(text.get()) : nullptr;
  if (utf8 != nullptr) described += std::string(": ") + utf8;
  PyErr_Clear();
  return described;
}

// run_in_subinterpreter(code, isolated): runs `code` in a new
// sub-interpreter and ends it; returns "ok", "ok: <result>" or the
// exception it raised. `isolated` asks for the kind that Python 3.12 and
// later can make: its own GIL, and single-phase modules refused.
PyObject* run_in_subinterpreter(PyObject*, PyObject* args) {
  const char* code = nullptr;
  int isolated = 0;
  if (!PyArg_ParseTuple(args, "sp:run_in_subinterpreter", &code, &isolated)) return nullptr;
#if PY_VERSION_HEX < 0x030C0000
  if (isolated) {
    PyErr_SetString(PyExc_NotImplementedError, "isolated sub-interpreters need Python 3.12");
    return nullptr;
  }
#endif
  PyThreadState* main_state = PyThreadState_Get();
  PyThreadState_Swap(nullptr);
  PyThreadState* sub_state = nullptr;
#if PY_VERSION_HEX >= 0x030C0000
  if (isolated) {
    PyInterpreterConfig config = {};
    config.use_main_obmalloc = 0;
    config.allow_fork = 0;
    config.allow_exec = 0;
    config.allow_threads = 1;
    config.allow_daemon_threads = 0;
    config.check_multi_interp_extensions = 1;
    config.gil = PyInterpreterConfig_OWN_GIL;
    const PyStatus status = Py_NewInterpreterFromConfig(&sub_state, &config);
    if (PyStatus_Exception(status)) sub_state = nullptr;
  } else {
    sub_state = Py_NewInterpreter();
  }
#else
  sub_state = Py_NewInterpreter();
#endif
  if (sub_state == nullptr) {
    PyThreadState_Swap(main_state);
    PyErr_SetString(PyExc_RuntimeError, "could not make a sub-interpreter");
    return nullptr;
  }
  std::string outcome;
  {
    PyObject* main_module = PyImport_AddModule("__main__");  // borrowed
    PyObject* namespace_dict = main_module != nullptr ? PyModule_GetDict(main_module) : nullptr;
    if (namespace_dict == nullptr) {
      outcome = outcome_of(nullptr, false);
    } else {
      Owned ran{PyRun_String(code, Py_file_input, namespace_dict, namespace_dict)};
      outcome = outcome_of(namespace_dict, static_cast<bool>(ran));
    }
  }
  Py_EndInterpreter(sub_state);
  PyThreadState_Swap(main_state);
  return PyUnicode_FromStringAndSize(outcome.data(), static_cast<Py_ssize_t>(outcome.size()));
}

// checks_facts(): whether the binding code was built with the fact
// checks, which stop a body that returns a result with an exception set.
PyObject* checks_facts(PyObject*, PyObject*) {
#ifdef KORVEL_CHECK_FACTS
  Py_RETURN_TRUE;
#else
  Py_RETURN_FALSE;
#endif
}

PyMethodDef ProbeMethods[] = {
    {"checks_facts", checks_facts, METH_NOARGS, nullptr},
    {"fault", fault, METH_O, nullptr},
    {"new_str", new_str, METH_O, nullptr},
    {"new_str_without_memory", new_str_without_memory, METH_O, nullptr},
    {"add_function", add_function, METH_O, nullptr},
    {"vectorcall", vectorcall, METH_VARARGS, nullptr},
    {"run_in_subinterpreter", run_in_subinterpreter, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef ProbeModule = {
    PyModuleDef_HEAD_INIT, "korvel_probe", nullptr, 0, ProbeMethods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_korvel_probe(void) {
  PyObject* module = PyModule_Create(&ProbeModule);
#ifdef Py_GIL_DISABLED
  // Like korvel itself: without this, importing the probe would turn the
  // GIL back on, and the tests could no longer see how the binding code
  // behaves without it.
  if (module != nullptr && PyUnstable_Module_SetGIL(module, Py_MOD_GIL_NOT_USED) < 0) {
    Py_DECREF(module);
    return nullptr;
  }
#endif
  return module;
}
