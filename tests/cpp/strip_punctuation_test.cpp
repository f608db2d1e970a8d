/*
 * Checks that punctuation stripping edits a form in place, removing ! , . : ; and ? wherever they
 * stand and keeping the rest in order. Chosen words cover typical input, and a sweep covers the
 * ASCII range.
 */
#include "pipeline/strip_punctuation.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace korvel {
namespace {

struct Case {
  std::string_view form;
  std::string_view filtered;
};

// Names each case after its form in test listings.
void PrintTo(const Case& c, std::ostream* out) { *out << c.form; }

class PunctuationCases : public testing::TestWithParam<Case> {};

TEST_P(PunctuationCases, RemovesOnlyTheSixCharacters) {
  text::Form form(GetParam().form);
  strip_punctuation(form);
  EXPECT_EQ(form.view(), GetParam().filtered);
}

// The one-character ellipsis "…" stays although three full stops would go, and a form made only of
// the six characters becomes empty.
INSTANTIATE_TEST_SUITE_P(Filter, PunctuationCases,
                         testing::Values(Case{"", ""}, Case{"kuća.", "kuća"}, Case{"da,li?", "dali"},
                                         Case{"k.u.ć.a", "kuća"}, Case{"?!", ""}, Case{"!,.:;?", ""},
                                         Case{"e-mail", "e-mail"}, Case{"rock'n'roll", "rock'n'roll"},
                                         Case{"ide…", "ide…"}, Case{"¿Qué?", "¿Qué"}, Case{"«riječ»", "«riječ»"},
                                         Case{"a b\t(c)\"d\"", "a b\t(c)\"d\""}, Case{"2+2=4", "2+2=4"}));

TEST(StripPunctuation, EveryOtherByteIsKept) {
  std::string all;
  // The sweep covers 1 to 127, so NUL and the bytes of multi-byte characters are not part of it.
  // Six of the 127 go and 121 remain.
  for (int byte = 1; byte < 0x80; ++byte) all.push_back(static_cast<char>(byte));
  text::Form form(all);
  strip_punctuation(form);
  std::string expected;
  for (const char c : all) {
    if (std::string_view("!,.:;?").find(c) == std::string_view::npos) expected.push_back(c);
  }
  EXPECT_EQ(form.view(), expected);
}

}  // namespace
}  // namespace korvel
