#include "binding/mode_argument.hpp"

#include <atomic>
#include <string_view>

#include "binding/arguments.hpp"
#include "binding/published.hpp"

namespace korvel::binding {
namespace {

// The interned mode texts, made by the first call that passes a mode and
// then held for the life of the process: an object known by its address
// must never be freed, or another str could take that address.
std::atomic<PyObject*> aggressive_text{nullptr};
std::atomic<PyObject*> conservative_text{nullptr};

}  // namespace

bool read_mode(PyObject* object, StemMode& mode) noexcept {
  PyObject* const aggressive = aggressive_text.load(std::memory_order_acquire);
  PyObject* const conservative = conservative_text.load(std::memory_order_acquire);
  if (object == conservative && conservative != nullptr) {
    mode = StemMode::Conservative;
    return true;
  }
  if (object == aggressive && aggressive != nullptr) {
    mode = StemMode::Aggressive;
    return true;
  }
  std::string_view text;
  if (!read_text(object, "mode", text)) return false;
  mode = mode_from_text(text);
  if (aggressive == nullptr || conservative == nullptr) {
    // Only a shortcut: when the texts cannot be made now, a later call
    // tries again, and this one has its mode already.
    if (get_or_intern(aggressive_text, "aggressive") == nullptr ||
        get_or_intern(conservative_text, "conservative") == nullptr) {
      PyErr_Clear();
    }
  }
  return true;
}

}  // namespace korvel::binding
