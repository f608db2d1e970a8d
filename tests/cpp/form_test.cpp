#include "text/form.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace korvel {
namespace {

TEST(Form, ShortTextStaysInline) {
  Form form(std::string(Form::InlineCapacity, 'a'));
  EXPECT_FALSE(form.on_heap());
  form.push_back('b');
  EXPECT_TRUE(form.on_heap());
  EXPECT_EQ(form.view(), std::string(Form::InlineCapacity, 'a') + "b");
}

TEST(Form, MovesAndCopiesKeepTheText) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{5}, Form::InlineCapacity + 40}) {
    const std::string text(length, 'x');
    Form original(text);
    Form copy(original);
    Form moved(std::move(original));
    EXPECT_EQ(moved.view(), text);
    EXPECT_EQ(copy.view(), text);
    EXPECT_TRUE(original.empty());

    Form target("something else entirely");
    target = std::move(moved);
    EXPECT_EQ(target.view(), text);
    target = copy;
    EXPECT_EQ(target.view(), text);
    target = std::move(target);
    EXPECT_EQ(target.view(), text);
  }
}

TEST(Form, KeepOnlyTakesAViewOfItself) {
  for (const std::size_t padding : {std::size_t{2}, Form::InlineCapacity}) {
    const std::string text = std::string(padding, 'p') + "stem" + "suffix";
    Form form(text);
    form.keep_only(form.view().substr(padding, 4));
    EXPECT_EQ(form.view(), "stem");
    form.keep_only(form.view().substr(0, 0));
    EXPECT_TRUE(form.empty());
  }
}

TEST(Form, AppendGrowsPastTheInlineBuffer) {
  Form form;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    form.append("ab");
    expected += "ab";
  }
  EXPECT_EQ(form.view(), expected);
  form.truncate(3);
  EXPECT_EQ(form.view(), "aba");
}

}  // namespace
}  // namespace korvel
