#include "pipeline/fold_case.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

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

// What lowering learns of its output on the way: the facts the Form
// carries to the later stages.
struct Output {
  std::size_t chars = 0;
  std::uint64_t non_ascii = 0;  // non-zero once a byte of 0x80 or more is written
  std::uint64_t symbols = 0;    // non-zero once an ASCII symbol is written
};

void cache_facts(const text::Form& out, const Output& facts) noexcept {
  out.cache_chars(facts.chars);
  out.cache_ascii(facts.non_ascii == 0);
  out.cache_symbols(facts.symbols != 0);
}

// Every two-byte character (U+0080..U+07FF) whose lower-case form is one
// two-byte character, the Croatian capitals and small letters among them:
// its lowered UTF-8 bytes, little-end first, with bit 16 set when the
// character itself is lower-case. Zero sends a character to the general
// path (Σ, whose small form depends on the word; İ, which expands).
struct TwoByteCase {
  std::array<std::uint32_t, 0x800 - 0x80> lowered{};
};

consteval TwoByteCase two_byte_case() {
  TwoByteCase table;
  for (char32_t cp = 0x80; cp < 0x800; ++cp) {
    char32_t lowered[2];
    if (cp == CapitalSigma || uc::to_lower(cp, lowered) != 1) continue;
    if (lowered[0] < 0x80 || lowered[0] >= 0x800) continue;
    char bytes[4];
    text::encode_utf8(lowered[0], bytes);
    table.lowered[cp - 0x80] = static_cast<unsigned char>(bytes[0]) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8) |
                               (uc::is_lowercase(cp) ? std::uint32_t{1} << 16 : 0);
  }
  return table;
}

constexpr TwoByteCase TwoByte = two_byte_case();

// The table entry for a two-byte character at text[at], or zero for any
// other sequence (the general path then decodes it).
std::uint32_t two_byte_entry(std::string_view text, std::size_t at) noexcept {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0xC2 || lead >= 0xE0 || at + 1 >= text.size()) return 0;
  const auto next = static_cast<unsigned char>(text[at + 1]);
  if (!text::is_continuation(next)) return 0;
  return TwoByte.lowered[((static_cast<std::size_t>(lead & 0x1F) << 6) | (next & 0x3F)) - 0x80];
}

bool has_lowercase(std::string_view word) noexcept {
  for (std::size_t at = 0; at < word.size();) {
    const auto byte = static_cast<unsigned char>(word[at]);
    if (byte < 0x80) {
      if (byte >= 'a' && byte <= 'z') return true;
      ++at;
    } else if (const std::uint32_t entry = two_byte_entry(word, at); entry != 0) {
      if ((entry >> 16) != 0) return true;
      at += 2;
    } else if (uc::is_lowercase(text::decode_utf8(word, at))) {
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
    at = text::previous_char_start(word, at);
    std::size_t next = at;
    const char32_t cp = text::decode_utf8(word, next);
    if (!uc::is_case_ignorable(cp)) {
      cased_before = uc::is_cased(cp);
      break;
    }
  }
  if (!cased_before) return false;
  for (std::size_t at = end; at < word.size();) {
    const char32_t cp = text::decode_utf8(word, at);
    if (!uc::is_case_ignorable(cp)) return !uc::is_cased(cp);
  }
  return true;
}

char* put_char(char* out, char32_t cp, Output& facts) noexcept {
  ++facts.chars;
  facts.non_ascii |= cp >= 0x80;
  facts.symbols |= text::is_symbol(cp);
  return out + text::encode_utf8(cp, out);
}

// The general path, for text beyond ASCII: character by character, with
// the two-byte characters from the table above. It writes straight into
// the form, a stretch of the input at a time, with room made once per
// stretch: no character lowers to more than three halves of its bytes.
void append_lowered(text::Form& out, std::string_view text, std::size_t at, Output& facts) {
  constexpr std::size_t Stretch = 64;
  while (at < text.size()) {
    const std::size_t stop = text.size() - at < Stretch ? text.size() : at + Stretch;
    // A character that starts before `stop` may end up to three bytes past it.
    char* const begin = out.prepare((stop - at + 3) / 2 * 3 + 8);
    char* put = begin;
    while (at < stop) {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (byte < 0x80) {
        *put++ = static_cast<char>(text::to_lower_ascii(byte));
        ++facts.chars;
        facts.symbols |= text::is_symbol(byte);
        ++at;
        continue;
      }
      if (const std::uint32_t entry = two_byte_entry(text, at); entry != 0) {
        put[0] = static_cast<char>(entry);
        put[1] = static_cast<char>(entry >> 8);
        put += 2;
        ++facts.chars;
        facts.non_ascii = 1;
        at += 2;
        continue;
      }
      const std::size_t start = at;
      const char32_t cp = text::decode_utf8(text, at);
      if (cp == CapitalSigma) {
        put = put_char(put, is_final_sigma(text, start, at) ? FinalSigma : SmallSigma, facts);
        continue;
      }
      char32_t lowered[2];
      const std::size_t count = uc::to_lower(cp, lowered);
      for (std::size_t i = 0; i < count; ++i) put = put_char(put, lowered[i], facts);
    }
    out.commit(static_cast<std::size_t>(put - begin));
  }
}

// Lowers the ASCII text at the start of `text` into `out`, eight bytes at a
// time, and stops at the first eight-byte stretch that is not all ASCII.
// Returns where it stopped and whether it met a lower-case letter.
struct AsciiRun {
  std::size_t end;
  bool saw_lowercase;
};

AsciiRun lower_ascii_prefix(std::string_view text, text::Form& out, Output& facts) {
  AsciiRun run{0, false};
  while (run.end < text.size()) {
    const std::size_t count = text.size() - run.end < 8 ? text.size() - run.end : 8;
    const std::uint64_t word = text::load_bytes(text.data() + run.end, count);
    if (text::non_ascii(word) != 0) break;
    run.saw_lowercase = run.saw_lowercase || text::lanes_in_range(word, 'a', 'z') != 0;
    facts.symbols |= text::lanes_in_range(word, text::FirstSymbol, text::LastSymbol);
    out.append_word(text::lanes_to_lower(word), count);
    run.end += count;
  }
  facts.chars = run.end;
  return run;
}

}  // namespace

text::Form lower_case(std::string_view text) {
  text::Form out;
  out.reserve(text.size());
  Output facts;
  const AsciiRun run = lower_ascii_prefix(text, out, facts);
  append_lowered(out, text, run.end, facts);
  cache_facts(out, facts);
  return out;
}

text::Form fold_case(std::string_view word) {
  // A short word is lowered whatever it holds (always_lowered); a longer
  // word only when some character of it is lower-case, so acronyms and
  // words in capitals keep their case. Every path returns `out`, so it is
  // built in place and never moved.
  text::Form out;
  out.reserve(word.size());
  Output facts;
  const AsciiRun run = lower_ascii_prefix(word, out, facts);
  if (run.end == word.size()) {
    // All ASCII: lowering changes no fact, so they hold for the word as
    // given too.
    if (!run.saw_lowercase && !always_lowered(word.size())) out.assign(word);
    cache_facts(out, facts);
    return out;
  }
  // Beyond ASCII: a lower-case letter may still come in the rest.
  if (run.saw_lowercase || always_lowered(word.size()) || has_lowercase(text::bytes_after(word, run.end))) {
    append_lowered(out, word, run.end, facts);
    cache_facts(out, facts);
  } else {
    out.assign(word);
  }
  return out;
}

}  // namespace korvel
