#include "pipeline/strip_prefix.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace korvel {
namespace {

struct Case {
  std::string_view form;
  std::string_view stripped;
};

// Names each case after its form in test listings.
void PrintTo(const Case& c, std::ostream* out) { *out << c.form; }

class PrefixCases : public testing::TestWithParam<Case> {};

TEST_P(PrefixCases, StripsAtMostOnePrefix) {
  EXPECT_EQ(strip_prefix(GetParam().form), GetParam().stripped) << GetParam().form;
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

TEST(StripPrefix, YieldsAViewIntoTheForm) {
  const std::string_view form = "pozdrav";
  EXPECT_EQ(strip_prefix(form).data(), form.data() + 2);
}

}  // namespace
}  // namespace korvel
