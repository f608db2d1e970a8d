#include "text/form.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvel {
namespace {

TEST(Form, ShortTextStaysInline) {
  // Exactly InlineCapacity bytes still fit; the next byte forces the move to the heap, which must
  // bring the earlier bytes along.
  text::Form form(std::string(text::Form::InlineCapacity, 'a'));
  EXPECT_FALSE(form.on_heap());
  form.push_back('b');
  EXPECT_TRUE(form.on_heap());
  EXPECT_EQ(form.view(), std::string(text::Form::InlineCapacity, 'a') + "b");
}

TEST(Form, MovesAndCopiesKeepTheText) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{5}, text::Form::InlineCapacity + 40}) {
    const std::string text(length, 'x');
    text::Form original(text);
    text::Form copy(original);
    text::Form moved(std::move(original));
    EXPECT_EQ(moved.view(), text);
    EXPECT_EQ(copy.view(), text);
    EXPECT_TRUE(original.empty());

    text::Form target("something else entirely");
    target = std::move(moved);
    EXPECT_EQ(target.view(), text);
    target = copy;
    EXPECT_EQ(target.view(), text);
    // A move onto itself, through a reference so that the compiler's
    // self-move warning (an error here) does not stop the build.
    text::Form& same = target;
    target = std::move(same);
    EXPECT_EQ(target.view(), text);
  }
}

TEST(Form, KeepOnlyTakesAViewOfItself) {
  for (const std::size_t padding : {std::size_t{2}, text::Form::InlineCapacity}) {
    const std::string text = std::string(padding, 'p') + "stem" + "suffix";
    text::Form form(text);
    form.keep_only(form.view().substr(padding, 4));
    EXPECT_EQ(form.view(), "stem");
    form.keep_only(form.view().substr(0, 0));
    EXPECT_TRUE(form.empty());
    // An empty part that starts past the front: no byte moves.
    form.assign(text);
    form.keep_only(form.view().substr(padding + 4, 0));
    EXPECT_TRUE(form.empty());
    EXPECT_TRUE(form.facts_hold());
  }
}

TEST(Form, AppendGrowsPastTheInlineBuffer) {
  text::Form form;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    form.append("ab");
    expected += "ab";
  }
  EXPECT_EQ(form.view(), expected);
  // Three bytes end in the middle of the second "ab", hence "aba".
  form.truncate(3);
  EXPECT_EQ(form.view(), "aba");
}

// Every change of the text leaves the padding zero on both sides and the
// facts forgotten; facts_hold checks the padding as well as the facts.
TEST(Form, EveryChangeKeepsThePaddingAndForgetsTheFacts) {
  const std::string longer(text::Form::InlineCapacity + 9, 'q');
  const std::vector<std::pair<const char*, std::function<void(text::Form&)>>> changes = {
      {"assign", [&](text::Form& f) { f.assign(longer); }},
      {"push_back", [](text::Form& f) { f.push_back('x'); }},
      {"append", [](text::Form& f) { f.append("ab!"); }},
      {"append_word", [](text::Form& f) { f.append_word(0x4847464544434241ULL, 3); }},
      {"prepare and commit", [](text::Form& f) { std::memcpy(f.prepare(4), "wxyz", 4), f.commit(2); }},
      {"truncate", [](text::Form& f) { f.truncate(2); }},
      {"keep_only", [](text::Form& f) { f.keep_only(f.view().substr(1, 3)); }},
      {"writable_data", [](text::Form& f) { f.writable_data()[0] = '?'; }},
      {"move", [](text::Form& f) { f = text::Form("moved in"); }},
      // In sixteen-byte stores up to sixteen bytes, by assign past them.
      {"assign_short",
       [](text::Form& f) {
         f.assign_short("ćup");
         EXPECT_EQ(f.view(), "ćup");
       }},
      {"assign_short of 16 bytes",
       [](text::Form& f) {
         f.assign_short("šesnaest bajta!");
         EXPECT_EQ(f.view(), "šesnaest bajta!");
       }},
      {"assign_short of 17 bytes",
       [](text::Form& f) {
         f.assign_short("sedamnaest bajtov");
         EXPECT_EQ(f.view(), "sedamnaest bajtov");
       }},
  };
  for (const auto& [name, change] : changes) {
    for (const std::string& start : {std::string("kuća, kuće"), longer}) {
      text::Form form(start);
      form.cache_chars(form.chars());
      form.cache_ascii(form.is_ascii());
      (void)form.hash();
      (void)form.has_symbols();
      change(form);
      EXPECT_TRUE(form.facts_hold()) << name;
      EXPECT_FALSE(form.has_cached_chars() || form.has_cached_ascii() || form.has_cached_hash() ||
                   form.has_cached_symbols())
          << name;
      EXPECT_EQ(form.bytes_from(form.size()), 0u) << name;
    }
  }
}

// An unaligned text costs split loads in every stage and the interpreter's
// word-at-a-time copy of the result (seen as a few per cent per call).
TEST(Form, TextIsEightByteAligned) {
  const text::Form inline_form("kuća");
  const text::Form heap_form(std::string(text::Form::InlineCapacity + 1, 'a'));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(inline_form.data()) % 8, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(heap_form.data()) % 8, 0u);
}

TEST(Form, FactsAreWorkedOutFromTheBytes) {
  const struct {
    std::string_view text;
    std::size_t chars;
    bool ascii;
    bool symbols;
  } cases[] = {
      // each of at most sixteen bytes, as assign_16 takes
      {"", 0, true, false},      {"kuca", 4, true, false},
      {"kuća", 4, false, false}, {"najljepših,", 11, false, true},
      {"2024", 4, true, true},   {"\U00010D50ab?cdefgh", 10, false, true},
  };
  for (const auto& c : cases) {
    const text::Form form(c.text);
    EXPECT_EQ(form.chars(), c.chars) << c.text;
    EXPECT_EQ(form.is_ascii(), c.ascii) << c.text;
    EXPECT_EQ(form.has_symbols(), c.symbols) << c.text;
    EXPECT_EQ(form.hash(), text::hash_word(c.text)) << c.text;
    EXPECT_TRUE(form.facts_hold()) << c.text;
  }
  // assign_16 takes the same texts as two words with the facts the fast
  // path found: they are kept, and must hold.
  for (const auto& c : cases) {
    const text::Bytes16 bytes = text::load_up_to_16(c.text.data(), c.text.size());
    text::Form form;
    form.assign_16(bytes.low, bytes.high, c.text.size(), c.ascii, c.chars, c.symbols);
    EXPECT_EQ(form.view(), c.text);
    EXPECT_TRUE(form.has_cached_chars() && form.has_cached_ascii() && form.has_cached_symbols()) << c.text;
    EXPECT_TRUE(form.facts_hold()) << c.text;
    EXPECT_EQ(form.bytes_from(form.size()), 0u) << c.text;
  }
}

TEST(Form, AStaleFactIsCaught) {
  text::Form form("kuća");
  // Five is the byte count of "kuća", not its character count. Each wrong fact is corrected before
  // the next is planted, so each refusal has a single cause.
  form.cache_chars(5);
  EXPECT_FALSE(form.facts_hold());
  form.cache_chars(4);
  form.cache_ascii(true);
  EXPECT_FALSE(form.facts_hold());
  form.cache_ascii(false);
  form.cache_hash(text::hash_word("kuca"));
  EXPECT_FALSE(form.facts_hold());
  form.cache_hash(text::hash_word("kuća"));
  EXPECT_TRUE(form.facts_hold());
}

// Moves and copies carry the facts with the text.
TEST(Form, CopiesAndMovesCarryTheFacts) {
  for (const std::size_t length : {std::size_t{6}, text::Form::InlineCapacity + 40}) {
    text::Form original(std::string(length, 'z'));
    original.cache_chars(length);
    text::Form copy(original);
    text::Form moved(std::move(original));
    EXPECT_TRUE(copy.has_cached_chars() && moved.has_cached_chars());
    EXPECT_TRUE(copy.facts_hold() && moved.facts_hold() && original.facts_hold());
    // The moved-from form is empty, so keeping the old count of 6 would make its facts false.
    EXPECT_FALSE(original.has_cached_chars());
  }
}

}  // namespace
}  // namespace korvel
