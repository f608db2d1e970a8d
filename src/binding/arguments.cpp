#include "binding/arguments.hpp"

#include <cstring>

#include "binding/errors.hpp"
#include "binding/owned.hpp"
#include "binding/published.hpp"

namespace korvel::binding {
namespace {

// The one word that names the expected type in conversion messages.
constexpr const char* ExpectedTypeName = "str";
constexpr const char* UnknownTypeName = "<failed to extract type name>";

// "'int' object cannot be converted to 'str'", for the type of `object`.
// Reading the type's __qualname__ can run user code (a metaclass's
// __getattribute__). A failure there that is an ordinary Exception gives the
// stand-in name; MemoryError, and whatever does not derive from Exception
// (KeyboardInterrupt, SystemExit), is left to reach the caller as itself.
void raise_conversion_error(PyObject* object) noexcept {
  Owned qualname{PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__")};
  if (qualname && PyUnicode_Check(qualname.get())) {
    PyErr_Format(PyExc_TypeError, "'%U' object cannot be converted to '%s'", qualname.get(), ExpectedTypeName);
    return;
  }
  if (!qualname && PyErr_Occurred() != nullptr &&
      (!PyErr_ExceptionMatches(PyExc_Exception) || PyErr_ExceptionMatches(PyExc_MemoryError))) {
    return;
  }
  PyErr_Clear();
  PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to '%s'", UnknownTypeName, ExpectedTypeName);
}

// A pending TypeError (exactly that type) becomes "argument '<parameter>':
// <its text>", keeping its cause; any other exception is left as it is.
void name_the_argument(const char* parameter) noexcept {
  PendingError pending = take_pending_error();
  const Owned& value = pending.value;
  if (!value || Py_TYPE(value.get()) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) {
    pending.restore();
    return;
  }

  Owned text{PyObject_Str(value.get())};
  if (!text) return;
  Owned message{PyUnicode_FromFormat("argument '%s': %U", parameter, text.get())};
  if (!message) return;
  Owned replacement{PyObject_CallFunctionObjArgs(PyExc_TypeError, message.get(), nullptr)};
  if (!replacement) return;
  PyException_SetCause(replacement.get(), PyException_GetCause(value.get()));
  PyErr_SetObject(PyExc_TypeError, replacement.get());
}

// The keyword names of a vectorcall are always an exact tuple. The stable
// ABI has only the checked functions to read one.
#ifdef Py_LIMITED_API
Py_ssize_t tuple_size(PyObject* tuple) noexcept { return PyTuple_Size(tuple); }
PyObject* tuple_item(PyObject* tuple, Py_ssize_t index) noexcept { return PyTuple_GetItem(tuple, index); }
#else
Py_ssize_t tuple_size(PyObject* tuple) noexcept { return PyTuple_GET_SIZE(tuple); }
PyObject* tuple_item(PyObject* tuple, Py_ssize_t index) noexcept { return PyTuple_GET_ITEM(tuple, index); }
#endif

// The index of the parameter called `name`, or -1. A name that cannot be
// encoded matches nothing.
Py_ssize_t find_parameter(const Parameters& parameters, PyObject* name) noexcept {
  for (std::size_t i = 0; i < parameters.interned.size(); ++i) {
    if (name == parameters.interned[i].load(std::memory_order_acquire)) return static_cast<Py_ssize_t>(i);
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(name, &size);
  if (text == nullptr) {
    PyErr_Clear();
    return -1;
  }
  const std::string_view wanted(text, static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < parameters.names.size(); ++i) {
    if (wanted != parameters.names[i]) continue;
    // Only a shortcut: when the name cannot be interned now, a later call
    // tries again.
    if (i < parameters.interned.size() && get_or_intern(parameters.interned[i], parameters.names[i]) == nullptr) {
      PyErr_Clear();
    }
    return static_cast<Py_ssize_t>(i);
  }
  return -1;
}

}  // namespace

bool bind_arguments(const Parameters& parameters, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    std::span<PyObject*> slots) noexcept {
  const auto max_positional = static_cast<Py_ssize_t>(parameters.names.size());
  if (nargs > max_positional) {
    PyErr_Format(PyExc_TypeError, "%s() takes from %zu to %zd positional arguments but %zd were given",
                 parameters.function, parameters.required, max_positional, nargs);
    return false;
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    slots[i] = static_cast<Py_ssize_t>(i) < nargs ? args[i] : nullptr;
  }

  const Py_ssize_t keywords = kwnames != nullptr ? tuple_size(kwnames) : 0;
  for (Py_ssize_t k = 0; k < keywords; ++k) {
    PyObject* name = tuple_item(kwnames, k);
    if (!PyUnicode_Check(name)) {
      raise_conversion_error(name);
      return false;
    }
    const Py_ssize_t index = find_parameter(parameters, name);
    if (index < 0) {
      // The name as str() gives it, which for a str subclass may differ from
      // its text.
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%S'", parameters.function, name);
      return false;
    }
    if (slots[static_cast<std::size_t>(index)] != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", parameters.function,
                   parameters.names[static_cast<std::size_t>(index)]);
      return false;
    }
    slots[static_cast<std::size_t>(index)] = args[nargs + k];
  }

  for (std::size_t i = 0; i < parameters.required; ++i) {
    if (slots[i] == nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() missing 1 required positional argument: '%s'", parameters.function,
                   parameters.names[i]);
      return false;
    }
  }
  return true;
}

namespace {

// read_text's failures, out of line: the call that succeeds, nearly every
// one, then saves no registers and sets up no frame for them.
[[gnu::cold, gnu::noinline]] bool fail_to_read(PyObject* object, const char* parameter, bool is_str) noexcept {
  if (is_str) {
    ensure_exception();
  } else {
    raise_conversion_error(object);
  }
  name_the_argument(parameter);
  return false;
}

}  // namespace

bool read_text(PyObject* object, const char* parameter, std::string_view& text) noexcept {
  // An exact str, nearly every argument, is known without a call.
  if (!Py_IS_TYPE(object, &PyUnicode_Type) && !PyUnicode_Check(object)) [[unlikely]] {
    return fail_to_read(object, parameter, false);
  }
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size);
  if (utf8 == nullptr) [[unlikely]] {
    return fail_to_read(object, parameter, true);
  }
  text = std::string_view(utf8, static_cast<std::size_t>(size));
  return true;
}

}  // namespace korvel::binding
