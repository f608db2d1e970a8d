#include "pipeline/strip_prefix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string_view>

#include "data/prefixes.hpp"
#include "pipeline/fast/head_filter.hpp"
#include "text/form.hpp"
#include "text/utf8.hpp"

namespace korvel {
namespace {

struct Case {
  std::string_view form;
  std::string_view stripped;
};

// Names each case after its form in test listings.
void PrintTo(const Case& c, std::ostream* out) { *out << c.form; }

class PrefixCases : public testing::TestWithParam<Case> {};

// The pipeline calls the overload with the character count the form
// carries and, on the fast path, only the prefixes that the head filter of
// the form's first two bytes leaves: each way gives the same.
TEST_P(PrefixCases, StripsAtMostOnePrefix) {
  const Case& c = GetParam();
  EXPECT_EQ(strip_prefix(c.form), c.stripped) << c.form;
  const text::Form form(c.form);
  const std::size_t chars = text::count_chars(c.form);
  EXPECT_EQ(strip_prefix(form.part_from(0), chars, AllPrefixes).view(), c.stripped) << c.form;
  if (c.form.empty()) return;  // the fast path takes words of one byte or more
  const auto byte = [&](std::size_t i) { return i < c.form.size() ? static_cast<unsigned char>(c.form[i]) : 0; };
  const std::uint32_t candidates = head_filter(byte(0), byte(1)).prefixes;
  EXPECT_EQ(strip_prefix(form.part_from(0), chars, candidates).view(), c.stripped) << c.form;
}

INSTANTIATE_TEST_SUITE_P(Rules, PrefixCases,
                         testing::Values(Case{"najbolji", "bolji"},
                                         Case{"najam", "jam"},    // "naj" leaves too little, "na" does not
                                         Case{"naša", "naša"},    // two characters (three bytes) after "na"
                                         Case{"naći", "naći"},    // likewise
                                         Case{"iznoš", "noš"},    // three characters in four bytes are enough
                                         Case{"preko", "preko"},  // nothing later matches
                                         Case{"polako", "polako"}, Case{"polak", "polak"}, Case{"polaka", "laka"},
                                         Case{"pola", "pola"}, Case{"pozdrav", "zdrav"}, Case{"dobar", "bar"},
                                         Case{"narod", "rod"}, Case{"dolje", "lje"}, Case{"uzeti", "eti"},
                                         Case{"najnajbolji", "najbolji"}, Case{"NAJBOLJI", "NAJBOLJI"},
                                         Case{"naj", "naj"}, Case{"", ""}));

// Only the candidates given are tried, in list order, and an exception
// stays whole whichever are.
TEST(StripPrefix, TriesOnlyTheCandidates) {
  const auto mask = [](std::initializer_list<std::string_view> prefixes) {
    std::uint32_t bits = 0;
    for (const std::string_view prefix : prefixes) {
      bits |= std::uint32_t{1} << (std::find(data::Prefixes.begin(), data::Prefixes.end(), prefix) -
                                   data::Prefixes.begin());
    }
    return bits;
  };
  const struct {
    std::string_view form;
    std::uint32_t candidates;
    std::string_view stripped;
  } cases[] = {
      {"najbolji", mask({"na"}), "jbolji"},
      {"najbolji", mask({"na", "naj"}), "bolji"},
      {"najbolji", 0, "najbolji"},
      {"najbolji", mask({"pre", "po"}), "najbolji"},
      {"polaka", mask({"po"}), "laka"},
      {"polako", mask({"po"}), "polako"},
      {"najam", mask({"naj", "na"}), "jam"},
      {"najam", mask({"naj"}), "najam"},
      {"pozdrav", ~std::uint32_t{0}, "zdrav"},
  };
  for (const auto& c : cases) {
    const text::Form form(c.form);
    EXPECT_EQ(strip_prefix(form.part_from(0), text::count_chars(c.form), c.candidates).view(), c.stripped)
        << c.form << " " << c.candidates;
  }
}

TEST(StripPrefix, YieldsAViewIntoTheForm) {
  const std::string_view form = "pozdrav";
  EXPECT_EQ(strip_prefix(form).data(), form.data() + 2);
}

}  // namespace
}  // namespace korvel
