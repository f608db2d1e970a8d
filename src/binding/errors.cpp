#include "binding/errors.hpp"

#include <atomic>
#include <utility>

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

// Raises the internal-fault exception with the str `message`.
void raise_internal_fault_with(PyObject* message) noexcept {
  PyObject* type = get_internal_fault_type();
  if (type == nullptr) return;  // its own creation failed: that exception stands
  PyErr_SetObject(type, message);
}

}  // namespace

void ensure_exception() noexcept {
  if (PyErr_Occurred() == nullptr) {
    PyErr_SetString(PyExc_SystemError, NoExceptionSetText.data());
  }
}

void raise_internal_fault(std::string_view message) noexcept {
  Owned text{PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace")};
  if (!text) return;
  raise_internal_fault_with(text.get());
}

PendingError take_pending_error() noexcept {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  return {Owned{type}, Owned{value}, Owned{traceback}};
}

void raise_internal_fault_from_pending(const char* context) noexcept {
  const PendingError pending = take_pending_error();
  const Owned& type = pending.type;
  const Owned& value = pending.value;

  Owned description;
  if (!type) {
    description = Owned{PyUnicode_FromString("no exception was set")};
  } else {
    // The type's __name__: for the built-in exceptions that reach here it
    // is their tp_name, and the stable ABI offers no other way to read it.
    Owned name{PyType_GetName(reinterpret_cast<PyTypeObject*>(type.get()))};
    if (!name) name = Owned{PyUnicode_FromString("<unnamed exception>")};
    PyErr_Clear();
    // A text that cannot be made leaves the description shorter.
    Owned text{value ? PyObject_Str(value.get()) : nullptr};
    PyErr_Clear();
    if (name && text && PyUnicode_GetLength(text.get()) > 0) {
      description = Owned{PyUnicode_FromFormat("%U: %U", name.get(), text.get())};
    } else {
      description = std::move(name);
    }
  }
  if (!description) return;  // out of memory: that exception stands
  Owned message{PyUnicode_FromFormat("%s: %U", context, description.get())};
  if (!message) return;
  raise_internal_fault_with(message.get());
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
