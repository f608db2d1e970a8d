#include "normalise/letter_rules.hpp"

#include <cstddef>

#include "data/letter_rule_exceptions.hpp"

namespace korvel {
namespace {

constexpr std::string_view SmallDj = "\xC4\x91";  // đ
constexpr std::string_view SmallCh = "\xC4\x8D";  // č
constexpr std::string_view SmallSh = "\xC5\xA1";  // š
constexpr std::string_view SmallZh = "\xC5\xBE";  // ž

bool is_plain_ascii(std::string_view word) noexcept {
  for (const char byte : word) {
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  }
  return true;
}

// The working word: every "dj" becomes đ, then every "dz" of that result
// becomes dž, each scan left to right without overlaps. Returns whether it
// differs from the word.
bool build_working_word(std::string_view word, Form& working) {
  Form joined;
  joined.reserve(word.size());
  bool changed = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == 'd' && i + 1 < word.size() && word[i + 1] == 'j') {
      joined.append(SmallDj);
      ++i;
      changed = true;
    } else {
      joined.push_back(word[i]);
    }
  }
  const std::string_view once = joined.view();
  working.reserve(once.size());
  for (std::size_t i = 0; i < once.size(); ++i) {
    if (once[i] == 'd' && i + 1 < once.size() && once[i + 1] == 'z') {
      working.push_back('d');
      working.append(SmallZh);
      ++i;
      changed = true;
    } else {
      working.push_back(once[i]);
    }
  }
  return changed;
}

}  // namespace

std::optional<Form> apply_letter_rules(std::string_view word) {
  if (!is_plain_ascii(word)) return std::nullopt;
  if (const auto* exception = data::LetterRuleExceptions.find(word)) {
    if (!exception->has_value()) return std::nullopt;
    return Form(**exception);
  }

  Form working;
  bool changed = build_working_word(word, working);
  const std::string_view w = working.view();

  // Every trigger is read from the working word, never from the output, so
  // one rewrite can neither enable nor block another. The only non-ASCII
  // characters of the working word are the đ and ž it wrote, and neither
  // is a trigger, so comparing single bytes is enough.
  const auto next_is = [&](std::size_t at, std::string_view letters) {
    return at + 1 < w.size() && letters.find(w[at + 1]) != std::string_view::npos;
  };
  const bool has_ir = w.find("ir") != std::string_view::npos;

  Form out;
  out.reserve(w.size() + w.size() / 2);
  for (std::size_t at = 0; at < w.size(); ++at) {
    const char letter = w[at];
    if (letter == 'c' && next_is(at, "eiu")) {
      out.append(SmallCh);
      changed = true;
    } else if (letter == 's' && (next_is(at, "k") || (at != 0 && next_is(at, "i")) || (at == 0 && next_is(at, "e") && has_ir))) {
      out.append(SmallSh);
      changed = true;
    } else if (letter == 'z' && next_is(at, "bdv")) {
      out.append(SmallZh);
      changed = true;
    } else {
      out.push_back(letter);
    }
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace korvel
