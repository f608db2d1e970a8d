// Owned: a strong reference that is released on every path out of a scope.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace korvel::binding {

class Owned {
 public:
  Owned() noexcept = default;
  // Takes over a reference the caller already owns and adds none, so a borrowed pointer needs its
  // own Py_INCREF first.
  explicit Owned(PyObject* object) noexcept : object_(object) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Owned& operator=(Owned&& other) noexcept {
    // The new pointer is stored before the old one is released, because that release can run a
    // finalizer. In a self-move the inner exchange empties the field and the outer one refills it.
    PyObject* replaced = std::exchange(object_, std::exchange(other.object_, nullptr));
    Py_XDECREF(replaced);
    return *this;
  }
  ~Owned() { Py_XDECREF(object_); }

  [[nodiscard]] PyObject* get() const noexcept { return object_; }
  [[nodiscard]] PyObject* release() noexcept { return std::exchange(object_, nullptr); }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  PyObject* object_ = nullptr;
};

}  // namespace korvel::binding
