// korvel_frozen_floor: the fixed floor that korvel.stem's speed targets are
// set against. THIS FILE IS FROZEN: it must never change. A floor that
// moved with korvel's binding would get faster with every gain there and
// so could never show one; this one shares nothing with korvel (it includes
// only Python.h and the standard library, and links nothing of korvel), so
// `korvel.stem` ÷ `echo` keeps meaning the same thing from one commit to the
// next. A different floor is a new file with a new name, never an edit here.
//
// Its one function, echo(word, mode="aggressive"), does only what any such
// boundary must do and nothing more: it binds (word, mode) by hand through
// METH_FASTCALL | METH_KEYWORDS, by position or by keyword; reads the word's
// UTF-8 with PyUnicode_AsUTF8AndSize; when a mode is given, reads it the
// same way, lower-cases its ASCII into a small buffer and compares it with
// "conservative"; copies the word into a buffer of its own (on the stack up
// to 64 bytes, on the heap beyond); and returns a new str decoded from the
// copy with PyUnicode_DecodeUTF8. Either mode returns the same str. It is
// built for the stable ABI of CPython 3.11, as korvel's wheel is, and for
// the benchmarks only.
#define PY_SSIZE_T_CLEAN
#define Py_LIMITED_API 0x030b0000
#include <Python.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr Py_ssize_t StackBytes = 64;
constexpr char Conservative[] = "conservative";
constexpr Py_ssize_t ConservativeBytes = sizeof(Conservative) - 1;

// Whether the mode's text, its ASCII lower-cased, is "conservative". A text
// of another length cannot be, and is not lowered.
bool is_conservative(const char* text, Py_ssize_t size) noexcept {
  if (size != ConservativeBytes) return false;
  char lowered[ConservativeBytes];
  for (Py_ssize_t i = 0; i < size; ++i) {
    const char c = text[i];
    lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return std::memcmp(lowered, Conservative, ConservativeBytes) == 0;
}

// The UTF-8 of a str argument, or null with an exception set.
const char* read_text(PyObject* object, const char* parameter, Py_ssize_t* size) noexcept {
  if (!PyUnicode_Check(object)) {
    PyErr_Format(PyExc_TypeError, "echo() argument '%s' must be str", parameter);
    return nullptr;
  }
  return PyUnicode_AsUTF8AndSize(object, size);
}

PyObject* echo(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  if (nargs > 2) {
    PyErr_Format(PyExc_TypeError, "echo() takes from 1 to 2 positional arguments but %zd were given", nargs);
    return nullptr;
  }
  PyObject* word = nargs > 0 ? args[0] : nullptr;
  PyObject* mode = nargs > 1 ? args[1] : nullptr;
  const Py_ssize_t keywords = kwnames != nullptr ? PyTuple_Size(kwnames) : 0;
  for (Py_ssize_t k = 0; k < keywords; ++k) {
    PyObject* name = PyTuple_GetItem(kwnames, k);
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(name, &size);
    if (text == nullptr) PyErr_Clear();  // a name that cannot be encoded matches nothing
    PyObject** slot = nullptr;
    const char* parameter = nullptr;
    if (text != nullptr && size == 4 && std::memcmp(text, "word", 4) == 0) {
      slot = &word;
      parameter = "word";
    } else if (text != nullptr && size == 4 && std::memcmp(text, "mode", 4) == 0) {
      slot = &mode;
      parameter = "mode";
    } else {
      PyErr_Format(PyExc_TypeError, "echo() got an unexpected keyword argument '%S'", name);
      return nullptr;
    }
    if (*slot != nullptr) {
      PyErr_Format(PyExc_TypeError, "echo() got multiple values for argument '%s'", parameter);
      return nullptr;
    }
    *slot = args[nargs + k];
  }
  if (word == nullptr) {
    PyErr_SetString(PyExc_TypeError, "echo() missing 1 required positional argument: 'word'");
    return nullptr;
  }

  Py_ssize_t size = 0;
  const char* text = read_text(word, "word", &size);
  if (text == nullptr) return nullptr;
  if (mode != nullptr) {
    Py_ssize_t mode_size = 0;
    const char* mode_text = read_text(mode, "mode", &mode_size);
    if (mode_text == nullptr) return nullptr;
    // A store that cannot be left out, so the comparison is made on every
    // call, though nothing the caller sees depends on it.
    volatile bool conservative = is_conservative(mode_text, mode_size);
    static_cast<void>(conservative);
  }

  char stack[StackBytes];
  char* copy = stack;
  if (size > StackBytes) {
    copy = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
    if (copy == nullptr) return PyErr_NoMemory();
  }
  std::memcpy(copy, text, static_cast<std::size_t>(size));
  PyObject* result = PyUnicode_DecodeUTF8(copy, size, nullptr);
  if (copy != stack) std::free(copy);
  return result;
}

PyMethodDef FrozenFloorMethods[] = {
    {"echo", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(echo)), METH_FASTCALL | METH_KEYWORDS,
     "echo(word, mode=\"aggressive\")\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef FrozenFloorModule = {
    PyModuleDef_HEAD_INIT, "korvel_frozen_floor", nullptr, 0, FrozenFloorMethods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_korvel_frozen_floor(void) { return PyModule_Create(&FrozenFloorModule); }
