// The words the fast path takes, read and lowered in one step.
//
// The fast path takes a word of 1 to FastWordMaxBytes bytes made of
// printable ASCII other than the space and the Croatian letters č ć đ š ž and Č Ć Đ Š Ž. Such
// words are most of what a stemmer sees (about 49 text tokens in 50, and
// 19 word forms in 20), and every stage is simple on them: lowering is a
// fixed change of a few byte values, the punctuation to remove is ASCII
// (nearly always one character at the end), and the letter rules and the tables
// see bytes they know.
//
// Reading a word classifies and lowers all of its bytes at once. Two forms
// of it are built: one with SSE2 on x86-64, and a scalar one, eight bytes
// at a time, everywhere. Two build options choose, each one thing:
// KORVEL_SCALAR_READER builds no SSE2 form, so that read_fast_word uses the
// scalar one; KORVEL_FAST_PATH (1 or 0) says whether Stemmer::stem takes
// the fast path at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/sse2.hpp"

namespace korvel {

// Whether Stemmer::stem tries the fast path. By default it does wherever
// the SSE2 form is built. Elsewhere (aarch64) the scalar form has not been
// measured faster than the staged pipeline, so the staged pipeline is what
// ships there, and Stemmer::stem then refers to nothing of the fast path:
// it is not linked into the extension at all.
#ifndef KORVEL_FAST_PATH
#ifdef KORVEL_FAST_PATH_SSE2
#define KORVEL_FAST_PATH 1
#else
#define KORVEL_FAST_PATH 0
#endif
#endif
inline constexpr bool FastPathInStem = KORVEL_FAST_PATH != 0;

inline constexpr std::size_t FastWordMaxBytes = 16;

// Whether a word of `bytes` bytes is of a length the fast path takes: from
// one to FastWordMaxBytes. Longer words are not read for it at all.
[[nodiscard]] constexpr bool fast_word_length(std::size_t bytes) noexcept { return bytes - 1 < FastWordMaxBytes; }

// A word as read for the fast path.
struct FastWord {
  // The text the pipeline starts from: the word lowered, or as written when
  // it keeps its case; little-end first, zero past `size`.
  std::uint64_t low = 0;          // bytes 0..7
  std::uint64_t high = 0;         // bytes 8..15
  std::uint8_t size = 0;          // bytes
  std::uint8_t chars = 0;         // characters
  bool taken = false;             // the word is one the fast path takes; nothing else holds if not
  bool keeps_case = false;        // no lower-case letter and more than one byte: no stage changes a letter of it
  bool symbols = false;           // some byte is an ASCII symbol ('!'..'?'), punctuation included
  std::uint16_t punctuation = 0;  // bit i set where byte i is a character of the punctuation set
  bool ascii = false;             // no Croatian letter
  // Bit i set where byte i of the text is c, s, z or d, the letters a
  // letter rule may start at; only for a plain-ASCII word that does not
  // keep its case, the only words the letter rules read.
  std::uint16_t rule_letters = 0;
};

// Reads `word` (any bytes: nothing past its end is read), by each form;
// both give the same for every word.
[[nodiscard]] FastWord read_fast_word_scalar(std::string_view word) noexcept;
#ifdef KORVEL_FAST_PATH_SSE2
[[nodiscard]] FastWord read_fast_word_sse2(std::string_view word) noexcept;
#endif

// The same with the form that Stemmer::stem uses.
[[nodiscard]] inline FastWord read_fast_word(std::string_view word) noexcept {
#ifdef KORVEL_FAST_PATH_SSE2
  return read_fast_word_sse2(word);
#else
  return read_fast_word_scalar(word);
#endif
}

}  // namespace korvel
