// The letter rules themselves: which letter of a plain-ASCII word a rule
// rewrites, and the rewritten text. Shared by the normalisation stage and
// the fast path, so that the rules are written once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/ascii.hpp"

namespace korvel::normalise {

inline constexpr std::string_view SmallDj = "\xC4\x91";  // đ
inline constexpr std::string_view DZh = "d\xC5\xBE";     // dž
inline constexpr std::string_view SmallCh = "\xC4\x8D";  // č
inline constexpr std::string_view SmallSh = "\xC5\xA1";  // š
inline constexpr std::string_view SmallZh = "\xC5\xBE";  // ž
static_assert(SmallDj.size() == 2 && DZh.size() == 3 && SmallCh.size() == 2 && SmallSh.size() == 2 &&
              SmallZh.size() == 2);

// Most bytes the rewrites can add to a word of `size` bytes: "zdz" becomes
// "ždž", five bytes for three, and no rewrite adds more for each letter it
// reads (c, s and z before a letter that stays add one byte for two).
[[nodiscard]] constexpr std::size_t max_rewrite_growth(std::size_t size) noexcept { return (2 * size + 2) / 3; }

// The rule letters: the letters a rewrite may start at (the build checks
// that rewrite_at starts at no other), so that the stage and the fast
// path's readers look only at them.
inline constexpr std::string_view RuleLetters = "cszd";

[[nodiscard]] constexpr bool may_start_rewrite(char byte) noexcept {
  for (const char letter : RuleLetters) {
    if (byte == letter) return true;
  }
  return false;
}

// The lanes of `word` holding a rule letter: with text::lanes_equal on a
// 64-bit word when no `equal` is given, else with the caller's own for its
// lanes (see text::lanes_in_set).
template <typename Lanes, typename... Equal>
[[nodiscard]] constexpr Lanes rule_letter_lanes(Lanes word, Equal&&... equal) noexcept {
  return text::lanes_in_set<RuleLetters>(word, equal...);
}

// The rules are defined on a working word, made from the word by writing
// every "dj" as đ and then every "dz" of that as dž, and they read each
// letter's next character from the working word. Both replacements depend
// only on a letter and the one after it, and neither can overlap itself
// or the other, so the working word never needs to be built: at index i
// of the word,
//   - "dj" stands for đ and "dz" for dž;
//   - a c, s or z is never part of a digraph, and its next character in the
//     working word is the word's next letter, except that a d starting
//     "dj" is đ there: no trigger, since đ is not ASCII;
//   - the working word starts where the word does, and holds "ir" exactly
//     where the word does.
// So one pass over the word gives the rules' output directly. Returns what
// replaces the letter at `i` (empty when it stays) and sets `consumed` to
// the number of letters it stands for.
[[nodiscard]] constexpr std::string_view rewrite_at(std::string_view word, std::size_t i,
                                                    std::size_t& consumed) noexcept {
  const auto letter = [&](std::size_t at) { return at < word.size() ? word[at] : '\0'; };
  const char next = letter(i + 1);
  consumed = 1;
  switch (word[i]) {
    case 'd':
      if (next != 'j' && next != 'z') return {};
      consumed = 2;
      return next == 'j' ? SmallDj : DZh;
    case 'c':
      return next == 'e' || next == 'i' || next == 'u' ? SmallCh : std::string_view{};
    case 's':
      if (next == 'k' || (i != 0 && next == 'i')) return SmallSh;
      if (i == 0 && next == 'e' && word.find("ir") != std::string_view::npos) return SmallSh;
      return {};
    case 'z':
      return next == 'b' || next == 'v' || (next == 'd' && letter(i + 2) != 'j') ? SmallZh : std::string_view{};
    default:
      return {};
  }
}

struct Rewritten {
  std::size_t bytes;  // bytes written
  std::size_t chars;  // characters written
};

// Writes the word with every rule applied to `out`, which has room for
// word.size() + max_rewrite_growth(word.size()) bytes and holds the word's
// first `first` bytes already: `first` is the first letter a rule rewrites.
// The word is plain ASCII, one byte a character.
inline Rewritten write_rewritten_after(std::string_view word, std::size_t first, char* out) noexcept {
  char* put = out + first;
  std::size_t merged = 0;  // letters the rewrites took beyond one each ("dj" for đ)
  std::size_t consumed = 1;
  for (std::size_t i = first; i < word.size(); i += consumed) {
    const std::string_view rewrite = may_start_rewrite(word[i]) ? rewrite_at(word, i, consumed) : std::string_view{};
    if (rewrite.empty()) {
      consumed = 1;
      *put++ = word[i];
    } else {
      // Two or three bytes: stored one by one, not through a call.
      put[0] = rewrite[0];
      put[1] = rewrite[1];
      if (rewrite.size() == 3) put[2] = rewrite[2];
      put += rewrite.size();
      merged += consumed - (rewrite == DZh ? 2 : 1);
    }
  }
  return {static_cast<std::size_t>(put - out), word.size() - merged};
}

// The same, copying the letters before `first` to `out` first.
inline Rewritten write_rewritten(std::string_view word, std::size_t first, char* out) noexcept {
  if (first != 0) std::memcpy(out, word.data(), first);
  return write_rewritten_after(word, first, out);
}

}  // namespace korvel::normalise
