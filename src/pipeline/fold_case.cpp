#include "pipeline/fold_case.hpp"

#include <cstddef>

#include "data/unicode_case.hpp"
#include "text/ascii.hpp"
#include "text/bytes.hpp"
#include "text/utf8.hpp"
#include "text/views.hpp"

namespace korvel {
namespace {

namespace uc = data::unicode_case;

constexpr char32_t CapitalSigma = 0x03A3;
constexpr char32_t SmallSigma = 0x03C3;
constexpr char32_t FinalSigma = 0x03C2;

bool has_lowercase(std::string_view word) noexcept {
  for (std::size_t at = 0; at < word.size();) {
    const auto byte = static_cast<unsigned char>(word[at]);
    if (byte < 0x80) {
      if (byte >= 'a' && byte <= 'z') return true;
      ++at;
    } else if (uc::is_lowercase(utf8::decode(word, at))) {
      return true;
    }
  }
  return false;
}

// The Final_Sigma condition for the Σ at word[begin, end): going backwards
// past case-ignorable characters, a cased character is reached; going
// forwards past case-ignorable characters, no cased character is reached.
// A character that is both case-ignorable and cased is passed over.
bool is_final_sigma(std::string_view word, std::size_t begin, std::size_t end) noexcept {
  bool cased_before = false;
  for (std::size_t at = begin; at > 0;) {
    at = utf8::previous_start(word, at);
    std::size_t next = at;
    const char32_t cp = utf8::decode(word, next);
    if (!uc::is_case_ignorable(cp)) {
      cased_before = uc::is_cased(cp);
      break;
    }
  }
  if (!cased_before) return false;
  for (std::size_t at = end; at < word.size();) {
    const char32_t cp = utf8::decode(word, at);
    if (!uc::is_case_ignorable(cp)) return !uc::is_cased(cp);
  }
  return true;
}

// The general path, for text beyond ASCII: character by character.
void append_lowered(Form& out, std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
      ++at;
      continue;
    }
    const std::size_t begin = at;
    const char32_t cp = utf8::decode(text, at);
    if (cp == CapitalSigma) {
      utf8::append(out, is_final_sigma(text, begin, at) ? FinalSigma : SmallSigma);
      continue;
    }
    char32_t lowered[2];
    const std::size_t count = uc::to_lower(cp, lowered);
    for (std::size_t i = 0; i < count; ++i) utf8::append(out, lowered[i]);
  }
}

// Lowers the ASCII text at the start of `text` into `out`, eight bytes at a
// time, and stops at the first eight-byte stretch that is not all ASCII.
// Returns where it stopped and whether it met a lower-case letter.
struct AsciiRun {
  std::size_t end;
  bool saw_lowercase;
};

AsciiRun lower_ascii_prefix(std::string_view text, Form& out) {
  AsciiRun run{0, false};
  while (run.end < text.size()) {
    const std::size_t count = text.size() - run.end < 8 ? text.size() - run.end : 8;
    const std::uint64_t word = text::load_bytes(text.data() + run.end, count);
    if (ascii::non_ascii(word) != 0) break;
    run.saw_lowercase = run.saw_lowercase || ascii::in_range(word, 'a', 'z') != 0;
    out.append_word(ascii::to_lower(word), count);
    run.end += count;
  }
  return run;
}

}  // namespace

Form lower_case(std::string_view text) {
  Form out;
  out.reserve(text.size());
  const AsciiRun run = lower_ascii_prefix(text, out);
  append_lowered(out, text, run.end);
  return out;
}

Form fold_case(std::string_view word) {
  // A word of one byte is lowered whatever it holds ("A" becomes "a"); a
  // longer word only when some character of it is lower-case, so acronyms
  // and words in capitals keep their case. Every path returns `out`, so it
  // is built in place and never moved.
  Form out;
  out.reserve(word.size());
  const AsciiRun run = lower_ascii_prefix(word, out);
  bool lower = run.saw_lowercase || word.size() <= 1;
  if (run.end < word.size()) {
    // Beyond ASCII: a lower-case letter may still come in the rest.
    lower = lower || has_lowercase(text::bytes_after(word, run.end));
    if (lower) append_lowered(out, word, run.end);
  }
  if (!lower) out.assign(word);
  return out;
}

}  // namespace korvel
