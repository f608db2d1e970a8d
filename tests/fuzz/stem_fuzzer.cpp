// libFuzzer target over the C++ pipeline, both modes. Input that is not
// valid UTF-8 is rejected up front, as the Python boundary never passes it.
//
//     build: cmake --preset fuzz && cmake --build --preset fuzz
//     run:   bash tests/fuzz.sh
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "invariants.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view word(reinterpret_cast<const char*>(data), size);
  if (!korvel::utf8::is_valid(word)) return -1;  // never reaches the pipeline
  const std::string broken = korvel::fuzzing::broken_invariant(word);
  if (!broken.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
