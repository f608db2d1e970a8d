#include "binding/module_body.hpp"

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

#include "binding/errors.hpp"
#include "binding/owned.hpp"
#include "binding/published.hpp"

namespace korvel::binding {
namespace {

// Attribute names interned on first use and then only read. korvel runs
// the module body once, but the probe may run it from any thread.
std::atomic<PyObject*> interned_name{nullptr};
std::atomic<PyObject*> interned_all{nullptr};

PyObject* interned(std::atomic<PyObject*>& slot, const char* text) noexcept {
  return get_or_publish(slot, [text]() -> PyObject* {
    PyObject* string = PyUnicode_FromString(text);
    if (string != nullptr) PyUnicode_InternInPlace(&string);
    return string;
  });
}

}  // namespace

bool add_function(PyObject* module, OneMethod& method) {
  PyObject* name_key = interned(interned_name, "__name__");
  PyObject* all_key = interned(interned_all, "__all__");
  if (name_key == nullptr || all_key == nullptr) return false;

  const char* module_name = PyModule_GetName(module);
  if (module_name == nullptr) return false;
  Owned module_name_str{PyUnicode_FromStringAndSize(module_name, static_cast<Py_ssize_t>(std::strlen(module_name)))};
  if (!module_name_str) return false;

  Owned function{PyCMethod_New(&method[0], module, module_name_str.get(), nullptr)};
  if (!function) return false;

  Owned function_name{PyObject_GetAttr(function.get(), name_key)};
  if (!function_name) return false;
  Py_ssize_t name_size = 0;
  const char* name_utf8 = PyUnicode_AsUTF8AndSize(function_name.get(), &name_size);
  if (name_utf8 == nullptr) return false;
  const std::string_view name(name_utf8, static_cast<std::size_t>(name_size));

  Owned all{PyObject_GetAttr(module, all_key)};
  if (!all) {
    if (!PyErr_GivenExceptionMatches(PyErr_Occurred(), PyExc_AttributeError)) return false;
    PyErr_Clear();
    all = Owned{PyList_New(0)};
    if (!all) return false;
    if (PyObject_SetAttr(module, all_key, all.get()) < 0) return false;
  }

  Owned listed_name{PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()))};
  if (!listed_name) return false;
  if (PyList_Append(all.get(), listed_name.get()) < 0) {
    if (PyErr_Occurred() == nullptr) ensure_exception();
    const std::string message = "could not append __name__ to __all__: " + take_pending_description();
    raise_internal_fault(message);
    return false;
  }

  // Stored the interpreter's own way, which makes the same function again
  // from the same record and sets it as the attribute of its name. On a
  // free-threaded build that way also marks the function for deferred
  // reference counting (on 3.13 it is then made immortal once a second
  // thread starts), so that threads calling korvel.stem do not all contend
  // for its one reference count: before 3.14 it is the only public means to
  // that. On a GIL build it is the same as setting the attribute.
  return PyModule_AddFunctions(module, method) == 0;
}

}  // namespace korvel::binding
