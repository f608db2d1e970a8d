#include "normalise/letter_rules.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "data/letter_rule_exceptions.hpp"
#include "text/ascii.hpp"
#include "text/bytes.hpp"
#include "text/views.hpp"

namespace korvel {
namespace {

constexpr std::string_view SmallDj = "\xC4\x91";  // đ
constexpr std::string_view DZh = "d\xC5\xBE";     // dž
constexpr std::string_view SmallCh = "\xC4\x8D";  // č
constexpr std::string_view SmallSh = "\xC5\xA1";  // š
constexpr std::string_view SmallZh = "\xC5\xBE";  // ž

bool may_start_rewrite(char byte) noexcept { return byte == 'c' || byte == 's' || byte == 'z' || byte == 'd'; }

// The high bit of every lane holding a letter that may start a rewrite.
std::uint64_t rule_letters(std::uint64_t word) noexcept {
  return ascii::lanes_equal(word, 'c') | ascii::lanes_equal(word, 's') | ascii::lanes_equal(word, 'z') |
         ascii::lanes_equal(word, 'd');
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
std::string_view rewrite_at(std::string_view word, std::size_t i, std::size_t& consumed) noexcept {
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

}  // namespace

std::optional<Form> apply_letter_rules(const Form& form) {
  // The rules read only plain ASCII words. One scan, eight bytes at a time,
  // finds the first letter a rule rewrites, looking only at c, s, z and d;
  // most words have none, and nothing is written for them.
  if (!form.is_ascii()) return std::nullopt;
  const std::string_view word = form.view();
  std::size_t first = word.size();
  std::size_t consumed = 1;
  for (std::size_t at = 0; at < word.size() && first == word.size(); at += 8) {
    for (std::uint64_t letters = rule_letters(form.bytes_from(at)); letters != 0; letters &= letters - 1) {
      const std::size_t i = at + static_cast<std::size_t>(std::countr_zero(letters)) / 8;
      if (!rewrite_at(word, i, consumed).empty()) {
        first = i;
        break;
      }
    }
  }
  if (data::LetterRuleExceptions.may_hold(word.size())) {
    if (const auto* exception = data::LetterRuleExceptions.find(word, form.hash())) {
      if (!exception->has_value()) return std::nullopt;
      return Form(**exception);
    }
  }
  if (first == word.size()) return std::nullopt;

  std::optional<Form> out(std::in_place);
  out->reserve(word.size() + word.size() / 2 + 2);
  out->append(text::first_bytes(word, first));
  std::size_t merged = 0;  // letters the rewrites took beyond one each ("dj" for đ)
  for (std::size_t i = first; i < word.size(); i += consumed) {
    const std::string_view rewrite = may_start_rewrite(word[i]) ? rewrite_at(word, i, consumed) : std::string_view{};
    if (rewrite.empty()) {
      consumed = 1;
      out->push_back(word[i]);
    } else {
      out->append(rewrite);
      merged += consumed - (rewrite == DZh ? 2 : 1);
    }
  }
  // Every rewrite writes a letter beyond ASCII and no symbol; the word was
  // all ASCII, one byte a character.
  out->learn_ascii(false);
  out->learn_chars(word.size() - merged);
  if (form.knows_symbols()) out->learn_symbols(form.has_symbols());
  return out;
}

std::optional<Form> apply_letter_rules(std::string_view word) { return apply_letter_rules(Form(word)); }

}  // namespace korvel
