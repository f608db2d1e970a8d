#include "normalise/apply_letter_rules.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "data/letter_rule_exceptions.hpp"
#include "normalise/letter_rules.hpp"

namespace korvel::normalise {

namespace {

// A rewrite starts at a rule letter and at no other byte, whatever comes
// after it, at the start of a word or inside it: the readers that look
// only at the rule letters miss no rewrite. Each rule letter starts one.
consteval bool rewrites_start_only_at_rule_letters() {
  bool starts[128] = {};
  for (int byte = 1; byte < 128; ++byte) {
    // The rules read lower-case letters after the one they rewrite; '-'
    // stands for every other byte.
    for (const char next : std::string_view("abcdefghijklmnopqrstuvwxyz-")) {
      for (const char third : {'a', 'j'}) {
        // "ir" after the letters, for the rule that looks for it.
        const char word[] = {'a', static_cast<char>(byte), next, third, 'i', 'r'};
        for (std::size_t at = 0; at < 2; ++at) {
          std::size_t consumed = 1;
          if (!rewrite_at(std::string_view(word + 1 - at, 5 + at), at, consumed).empty()) starts[byte] = true;
        }
      }
    }
  }
  for (int byte = 1; byte < 128; ++byte) {
    if (starts[byte] != normalise::may_start_rewrite(static_cast<char>(byte))) return false;
  }
  return true;
}
static_assert(rewrites_start_only_at_rule_letters());

}  // namespace

std::optional<text::Form> apply_letter_rules(const text::Form& form) {
  // The rules read only plain ASCII words. One scan, eight bytes at a time,
  // finds the first letter a rule rewrites, looking only at c, s, z and d;
  // most words have none, and nothing is written for them.
  if (!form.is_ascii()) return std::nullopt;
  const std::string_view word = form.view();
  std::size_t first = word.size();
  std::size_t consumed = 1;
  for (std::size_t at = 0; at < word.size() && first == word.size(); at += 8) {
    for (std::uint64_t letters = rule_letter_lanes(form.bytes_from(at)); letters != 0; letters &= letters - 1) {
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
      return text::Form(**exception);
    }
  }
  if (first == word.size()) return std::nullopt;

  // Room for the longest result the rules can give, made once: the word
  // never grows again while it is written.
  std::optional<text::Form> out(std::in_place);
  const std::size_t room = word.size() + normalise::max_rewrite_growth(word.size());
  out->reserve(room);
  const normalise::Rewritten written = normalise::write_rewritten(word, first, out->prepare(room));
  out->commit(written.bytes);
  out->cache_ascii(false);
  out->cache_chars(written.chars);
  if (form.has_cached_symbols()) out->cache_symbols(form.has_symbols());
  return out;
}

std::optional<text::Form> apply_letter_rules(std::string_view word) { return apply_letter_rules(text::Form(word)); }

}  // namespace korvel::normalise
