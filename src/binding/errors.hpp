// How failures leave the extension: as a Python exception and a null
// result, never as a C++ exception unwinding into the interpreter.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <exception>
#include <new>
#ifdef KORVEL_CHECK_FACTS
#include <cstdio>
#include <cstdlib>
#endif
#include <string_view>

#include "binding/owned.hpp"

namespace korvel::binding {

// The exception that was pending, taken off the interpreter (which then
// has none) and normalised, so that `value` is an instance of `type`; all
// three are null when none was. restore() makes it pending again.
struct PendingError {
  Owned type;
  Owned value;
  Owned traceback;

  void restore() noexcept { PyErr_Restore(type.release(), value.release(), traceback.release()); }
};

[[nodiscard]] PendingError take_pending_error() noexcept;

// For an interpreter call that reported failure: makes sure an exception is
// set, since a failure without one would otherwise reach the caller as a
// confusing SystemError from the interpreter itself.
void ensure_exception() noexcept;

// Raises the extension's internal-fault exception with `message`. The class
// derives from BaseException, so `except Exception` does not swallow what is
// a bug in the extension; it is created on first use, once per process.
void raise_internal_fault(std::string_view message) noexcept;

// Replaces the pending exception with the internal-fault exception, whose
// message is "CONTEXT: TypeName: text" for the exception replaced. The text
// is made with the interpreter's own string functions, not std::string,
// whose out-of-line parts newer compilers take from newer C++ runtimes
// than the portable wheels may ask for.
void raise_internal_fault_from_pending(const char* context) noexcept;

// A new str from UTF-8 text. When memory runs out, the interpreter's
// MemoryError is left to the caller; any other failure to make it is a bug,
// so its exception is printed to standard error and replaced by an internal
// fault.
[[nodiscard]] PyObject* new_str(std::string_view text) noexcept;

inline constexpr std::string_view GenericFaultText = "internal fault in korvel";

// Runs `body` (which returns a new reference or null with an exception set)
// so that nothing it throws escapes: memory exhaustion becomes MemoryError,
// every other C++ exception the internal fault. On return there is either a
// result or an exception, never both and never neither: a null result with
// no exception becomes SystemError, and in the builds that check facts
// (the sanitizer, fuzzing and unit-test builds) a result with an exception
// pending stops the run, naming it, as a bug of the body.
template <typename Body>
[[nodiscard]] PyObject* contain(Body&& body) noexcept {
  PyObject* result = nullptr;
  try {
    result = body();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return nullptr;
  } catch (const std::exception& fault) {
    const char* what = fault.what();
    raise_internal_fault(what != nullptr && *what != '\0' ? std::string_view(what) : GenericFaultText);
    return nullptr;
  } catch (...) {
    raise_internal_fault(GenericFaultText);
    return nullptr;
  }
  if (result == nullptr) {
    ensure_exception();
    return nullptr;
  }
#ifdef KORVEL_CHECK_FACTS
  if (PyErr_Occurred() != nullptr) {
    std::fputs("korvel: a result was returned with an exception pending\n", stderr);
    PyErr_Print();
    std::abort();
  }
#endif
  return result;
}

}  // namespace korvel::binding
