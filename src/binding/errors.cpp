#include "binding/errors.hpp"

#include <atomic>

#include "binding/owned.hpp"
#include "binding/published.hpp"

namespace korvel::binding {
namespace {

constexpr std::string_view NoExceptionSetText = "attempted to fetch exception but none was set";
constexpr std::string_view ResultFailedText = "Python API call failed";

// Made on first use and then only read; published atomically, so that
// threads faulting at once without a GIL all get the same class.
std::atomic<PyObject*> internal_fault_type{nullptr};

PyObject* get_internal_fault_type() noexcept {
  return get_or_publish(internal_fault_type, [] {
    return PyErr_NewExceptionWithDoc("korvel.InternalFault",
                                     "A fault inside the korvel extension itself. It derives from BaseException, "
                                     "like SystemExit, so that handlers for Exception do not hide it.",
                                     PyExc_BaseException, nullptr);
  });
}

}  // namespace

void ensure_exception() noexcept {
  if (PyErr_Occurred() == nullptr) {
    PyErr_SetString(PyExc_SystemError, NoExceptionSetText.data());
  }
}

void raise_internal_fault(std::string_view message) noexcept {
  PyObject* type = get_internal_fault_type();
  if (type == nullptr) return;  // its own creation failed: that exception stands
  Owned text{PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace")};
  if (!text) return;
  PyErr_SetObject(type, text.get());
}

std::string take_pending_description() {
  PyObject* raw_type = nullptr;
  PyObject* raw_value = nullptr;
  PyObject* raw_traceback = nullptr;
  PyErr_Fetch(&raw_type, &raw_value, &raw_traceback);
  PyErr_NormalizeException(&raw_type, &raw_value, &raw_traceback);
  Owned type{raw_type};
  Owned value{raw_value};
  Owned traceback{raw_traceback};
  if (!type) return "no exception was set";

  // The type's __name__: for the built-in exceptions that reach here it is
  // their tp_name, and the stable ABI offers no other way to read it.
  std::string description = "<unnamed exception>";
  Owned name{PyType_GetName(reinterpret_cast<PyTypeObject*>(type.get()))};
  Py_ssize_t name_size = 0;
  const char* name_utf8 = name ? PyUnicode_AsUTF8AndSize(name.get(), &name_size) : nullptr;
  if (name_utf8 != nullptr) description.assign(name_utf8, static_cast<std::size_t>(name_size));
  PyErr_Clear();
  if (value) {
    Owned text{PyObject_Str(value.get())};
    Py_ssize_t size = 0;
    const char* utf8 = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
    if (utf8 != nullptr && size != 0) {
      description += ": ";
      description.append(utf8, static_cast<std::size_t>(size));
    }
    PyErr_Clear();  // a description that cannot be made is simply shorter
  }
  return description;
}

PyObject* new_str(std::string_view text) noexcept {
  PyObject* result = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  if (result == nullptr) {
    // Running out of memory is the caller's to handle, like any MemoryError.
    if (PyErr_ExceptionMatches(PyExc_MemoryError)) return nullptr;
    // Anything else (invalid UTF-8 from the pipeline) is a bug in korvel.
    if (PyErr_Occurred() != nullptr) PyErr_Print();
    raise_internal_fault(ResultFailedText);
  }
  return result;
}

}  // namespace korvel::binding
