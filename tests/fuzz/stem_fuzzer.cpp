// libFuzzer target over the C++ pipeline, both modes. The fast path's two
// readers are compared on every input, field by field; then input that is
// not valid UTF-8 is rejected, as the Python boundary never passes it, and
// the pipeline's invariants are checked on the rest. At exit the run says
// how many inputs the readers were compared on.
//
//     build: cmake --preset fuzz && cmake --build --preset fuzz
//     run:   bash tests/fuzz.sh
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "invariants.hpp"

namespace {

unsigned long long readers_compared = 0;
unsigned long long words_taken = 0;

void report_readers() {
  if (korvel::fuzzing::TwoReaders) {
    std::fprintf(stderr, "korvel: the scalar and SSE2 readers agreed field by field on %llu inputs (%llu taken)\n",
                 readers_compared, words_taken);
  } else {
    std::fprintf(stderr, "korvel: this build has only the scalar reader; no readers were compared\n");
  }
}

void fail(const std::string& broken) {
  std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::atexit(report_readers);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view word(reinterpret_cast<const char*>(data), size);
  if (const std::string differ = korvel::fuzzing::readers_differ(word); !differ.empty()) fail(differ);
  ++readers_compared;
  words_taken += korvel::read_fast_word_scalar(word).taken;
  if (!korvel::text::is_valid_utf8(word)) return -1;  // never reaches the pipeline
  if (const std::string broken = korvel::fuzzing::broken_invariant(word); !broken.empty()) fail(broken);
  return 0;
}
