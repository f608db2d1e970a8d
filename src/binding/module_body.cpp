#include "binding/module_body.hpp"

#include <atomic>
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

// Appends the __name__ of the module's function `attribute` to the
// module's __all__, creating the list when the module has none.
bool list_function(PyObject* module, const char* attribute, PyObject* name_key, PyObject* all_key) {
  Owned function{PyObject_GetAttrString(module, attribute)};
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
    raise_internal_fault_from_pending("could not append __name__ to __all__");
    return false;
  }
  return true;
}

// Takes the attribute `name` off `module` again and leaves the pending
// exception as it was.
void withdraw(PyObject* module, const char* name) noexcept {
  PendingError pending = take_pending_error();
  if (PyObject_SetAttrString(module, name, nullptr) < 0) PyErr_Clear();
  pending.restore();
}

}  // namespace

bool add_function(PyObject* module, OneMethod& method) {
  PyObject* name_key = get_or_intern(interned_name, "__name__");
  PyObject* all_key = get_or_intern(interned_all, "__all__");
  if (name_key == nullptr || all_key == nullptr) return false;

  // The one function object, made and stored the interpreter's own way:
  // bound to the module (its __self__), with the module's name as its
  // __module__, and set as the attribute of its name. On a free-threaded
  // build that way also marks the function for deferred reference counting
  // (on 3.13 it is then made immortal once a second thread starts), so that
  // threads calling korvel.stem do not all contend for its one reference
  // count: before 3.14 it is the only public means to that. On a GIL build
  // it is the same as making the function and setting the attribute.
  if (PyModule_AddFunctions(module, method) != 0) return false;
  // The attribute is thus set before __all__ is extended; if listing the
  // function fails, the attribute is taken away again, so that a failed
  // body leaves no function behind.
  if (!list_function(module, method[0].ml_name, name_key, all_key)) {
    withdraw(module, method[0].ml_name);
    return false;
  }
  return true;
}

}  // namespace korvel::binding
