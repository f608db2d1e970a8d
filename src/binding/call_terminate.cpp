// g++ 14 ends a noexcept function that an exception would leave (here the
// fault containment around every entry point) with a call of
// __cxa_call_terminate, which its C++ runtime, libstdc++, added in
// CXXABI_1.3.15. The manylinux_2_17 wheels may ask the runtime for nothing
// that new, so the library defines the function itself, hidden, as the
// runtime does: the exception is taken as caught, then the program
// terminates. Older compilers never call it. With libc++ (zig's builds),
// libc++abi is linked in and has its own.
#include <exception>

#if defined(__GLIBCXX__)
#include <cxxabi.h>

extern "C" [[noreturn]] void __cxa_call_terminate(void* exception) noexcept {
  if (exception != nullptr) __cxxabiv1::__cxa_begin_catch(exception);
  std::terminate();
}
#endif
