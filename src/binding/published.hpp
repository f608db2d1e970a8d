// A Python object made on first use and then kept, and only read, for the
// life of the process.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>

namespace korvel::binding {

// Returns the object in `slot`, making it with `make` (a new reference, or
// null with an exception set) when there is none yet. Without a GIL (a
// free-threaded build) several threads can get here first at the same
// moment: each makes one, the first to publish it wins, and the others drop
// theirs before anyone sees it and use the winner's. Nothing waits on
// another thread, so a thread that makes the object may run the garbage
// collector, or any other code that stops the world, without a deadlock.
template <typename Make>
[[nodiscard]] PyObject* get_or_publish(std::atomic<PyObject*>& slot, Make&& make) noexcept {
  PyObject* published = slot.load(std::memory_order_acquire);
  if (published != nullptr) return published;
  PyObject* made = make();
  if (made == nullptr) return nullptr;
  if (slot.compare_exchange_strong(published, made, std::memory_order_acq_rel, std::memory_order_acquire)) {
    return made;
  }
  Py_DECREF(made);
  return published;
}

// The interned str of `text` in `slot`, made on first use as above. The
// slot's reference is never given back: the object stays alive, and its
// address is never reused, for the life of the process.
[[nodiscard]] inline PyObject* get_or_intern(std::atomic<PyObject*>& slot, const char* text) noexcept {
  return get_or_publish(slot, [text]() -> PyObject* { return PyUnicode_InternFromString(text); });
}

}  // namespace korvel::binding
