// The fast path held to the staged pipeline: the class of words it takes,
// each of its pieces against the stage it stands for, and whole stems, on
// named cases and on every word of the corpus.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corpus.hpp"
#include "data/diacritic_dictionary.hpp"
#include "data/dialect_dictionary.hpp"
#include "data/letter_rule_exceptions.hpp"
#include "fast_path_checks.hpp"
#include "normalise/normalise_spelling.hpp"
#include "pipeline/fast/fast_spellings.hpp"
#include "pipeline/fast/fast_stem.hpp"
#include "pipeline/fast/fast_word.hpp"
#include "pipeline/stemmer.hpp"
#include "text/utf8.hpp"
#include "text/word_hash.hpp"

namespace korvel {
namespace {

using testing_support::check_fast_path;

// --- the class of words the fast path takes ---

struct ClassCase {
  std::string_view word;
  bool taken;
  bool keeps_case = false;
  std::uint16_t punctuation = 0;  // where the punctuation stands, bit i for byte i
};

void PrintTo(const ClassCase& c, std::ostream* out) { *out << c.word; }

class FastWordClass : public testing::TestWithParam<ClassCase> {};

TEST_P(FastWordClass, EachFormReadsTheWordAlike) {
  const ClassCase& c = GetParam();
  for (const FastWord read : testing_support::fast_readings(c.word)) {
    EXPECT_EQ(read.taken, c.taken) << c.word;
    if (!c.taken) continue;
    EXPECT_EQ(read.keeps_case, c.keeps_case) << c.word;
    EXPECT_EQ(read.punctuation, c.punctuation) << c.word;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Words, FastWordClass, testing::Values(
    ClassCase{"kuca", true}, ClassCase{"Kuća", true}, ClassCase{"ĐAK", true, true},
    ClassCase{"KUĆA,", true, true, 0x20}, ClassCase{"a", true}, ClassCase{"A", true},  // one byte: lowered
    ClassCase{"Ž", true, true}, ClassCase{"ab,", true, false, 0x4}, ClassCase{"ab?", true, false, 0x4},
    ClassCase{"ab!", true, false, 0x4}, ClassCase{"ab.", true, false, 0x4}, ClassCase{"ab:", true, false, 0x4},
    ClassCase{"ab;", true, false, 0x4}, ClassCase{"a,b", true, false, 0x2}, ClassCase{",", true, false, 0x1},
    ClassCase{"...", true, true, 0x7}, ClassCase{"2.3.", true, true, 0xA}, ClassCase{"e-mail", true},
    ClassCase{"(datoteke)", true}, ClassCase{"ab1", true}, ClassCase{"ab\"", true},
    ClassCase{"abcdefghijklmnop", true}, ClassCase{"abcdefghijklmno,", true, false, 0x8000},
    ClassCase{"abcdefghijklmnopq", false}, ClassCase{"abcdefghijklmnop,", false},
    ClassCase{"čččččččč", true}, ClassCase{"čččččččč,", false}, ClassCase{"", false},
    ClassCase{"ab ", false}, ClassCase{"ab\x7F", false}, ClassCase{"a\tb", false},
    ClassCase{std::string_view("a\0b", 3), false},
    ClassCase{"caf\xC3\xA9", false},      // é: not a Croatian letter
    ClassCase{"\xE2\x80\x9E" "da", false},  // „: a quotation mark beyond ASCII
    ClassCase{"a\xC4\x89", false},        // ĉ: a C4 continuation of no Croatian letter
    ClassCase{"a\xC5\x8D", false},        // č's continuation after the wrong lead
    ClassCase{"ab\xC4", false},           // a lead with nothing after it
    ClassCase{"a\xC4\xC4\x8D", false},    // a lead before a lead
    ClassCase{"a\x8D", false}));          // a continuation with no lead
// clang-format on

// Every character of two bytes after a letter, and every byte, by itself
// and beside a letter: printable ASCII and the Croatian letters are the
// only ones the class admits.
TEST(FastWordClass, AdmitsExactlyTheCroatianLettersBeyondAscii) {
  constexpr std::u32string_view Croatian = U"čćđšžČĆĐŠŽ";
  for (char32_t cp = 0x80; cp < 0x800; ++cp) {
    char bytes[4];
    const std::string word = "a" + std::string(bytes, text::encode_utf8(cp, bytes));
    const bool croatian = Croatian.find(cp) != std::u32string_view::npos;
    for (const FastWord read : testing_support::fast_readings(word)) EXPECT_EQ(read.taken, croatian) << word;
  }
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool printable = byte >= 0x21 && byte <= 0x7E;
    const bool punctuation = std::strchr("!,.:;?", byte) != nullptr && byte != 0;
    for (const FastWord read : testing_support::fast_readings(std::string(1, c))) {
      EXPECT_EQ(read.taken, printable) << byte;
    }
    for (const FastWord read : testing_support::fast_readings(std::string("a") + c)) {
      EXPECT_EQ(read.taken, printable) << byte;
    }
    for (const FastWord read : testing_support::fast_readings(std::string(1, c) + "a")) {
      EXPECT_EQ(read.taken, printable) << byte;
      if (read.taken) {
        EXPECT_EQ(read.punctuation, punctuation ? 1 : 0) << byte;
      }
    }
  }
}

// The reader loads only the word's own bytes: a word at the very end of a
// page-sized buffer is read the same (AddressSanitizer reports any read
// past it).
TEST(FastWordClass, ReadsNothingPastTheWord) {
  for (std::size_t size = 1; size <= 17; ++size) {
    const std::vector<char> buffer(size, 'a');
    const std::string_view word(buffer.data(), buffer.size());
    for (const FastWord read : testing_support::fast_readings(word)) EXPECT_EQ(read.taken, size <= 16) << size;
  }
}

// --- the one spelling table, against the three it is made from ---

TEST(FastSpellings, GiveWhatTheSpellingStageGivesForEveryKey) {
  std::set<std::string_view> keys;
  for (const auto& entry : data::DiacriticDictionary.entries()) keys.insert(entry.key);
  for (const auto& entry : data::DialectDictionary.entries()) keys.insert(entry.key);
  for (const auto& entry : data::LetterRuleExceptions.entries()) keys.insert(entry.key);
  EXPECT_EQ(FastSpellings.size(), keys.size());
  for (const std::string_view key : keys) {
    const FastSpelling* spelling = FastSpellings.find(key);
    ASSERT_NE(spelling, nullptr) << key;
    const std::optional<text::Form> respelt = normalise::normalise_spelling(key);
    EXPECT_EQ(spelling->text, respelt ? respelt->view() : key) << key;
    EXPECT_EQ(spelling->hash, text::hash_word(spelling->text)) << key;
    EXPECT_EQ(spelling->chars, text::count_chars(spelling->text)) << key;
  }
}

// --- named cases where the order of the stages decides the stem ---

struct OrderCase {
  std::string_view word;
  std::string_view aggressive;
  std::string_view conservative;
  bool taken;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.word; }

class StageOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(StageOrder, BothEntryPointsAndTheFastPathAgree) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(read_fast_word(c.word).taken, c.taken) << c.word;
  for (const StemMode mode : {StemMode::Aggressive, StemMode::Conservative}) {
    const Stemmer stemmer(mode);
    const std::string_view expected = mode == StemMode::Aggressive ? c.aggressive : c.conservative;
    EXPECT_EQ(stemmer.stem(c.word).view(), expected) << c.word;
    EXPECT_EQ(stemmer.stem_staged(c.word).view(), expected) << c.word;
  }
  EXPECT_EQ(check_fast_path(c.word), "") << c.word;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageOrder,
    testing::Values(
        // No lower-case letter: kept as written, only the punctuation goes; one
        // byte is lowered whatever it is.
        OrderCase{"GRADOVI", "GRADOVI", "GRADOVI", true}, OrderCase{"SESIR", "SESIR", "SESIR", true},
        OrderCase{"ŠEŠIR,", "ŠEŠIR", "ŠEŠIR", true}, OrderCase{"KUCA", "KUCA", "KUCA", true},
        OrderCase{"A", "a", "a", true}, OrderCase{"Ž", "Ž", "Ž", true}, OrderCase{"ž", "ž", "ž", true},
        // Normalisation sees the punctuation, so the dictionary does not answer.
        OrderCase{"isao,", "isa", "isa", true}, OrderCase{"isao", "iš", "ići", true},
        OrderCase{"koncem,", "konč", "konč", true}, OrderCase{"Kuca,", "kuc", "kuc", true},
        OrderCase{"kuca", "kuć", "kuć", true}, OrderCase{"Cesalj", "češalj", "češalj", true},
        // The irregular forms come after the punctuation goes, and answer at once.
        OrderCase{"očima,", "oko", "oko", true}, OrderCase{"očima", "oko", "oko", true},
        // Prefix exceptions, and a prefix that leaves too little.
        OrderCase{"polako", "polak", "polak", true}, OrderCase{"polak", "polak", "polak", true},
        OrderCase{"najam", "jam", "jam", true}, OrderCase{"najbolji", "bolj", "bolj", true},
        // Suffix guards.
        OrderCase{"vremena", "vremen", "vremen", true}, OrderCase{"vremenima", "vremen", "vremen", true},
        OrderCase{"društvo", "društv", "društv", true}, OrderCase{"društva", "društv", "društv", true},
        OrderCase{"njima", "nj", "njim", true}, OrderCase{"njih", "nj", "njih", true},
        // Character counts with č and š.
        OrderCase{"čovjeka", "čovjek", "čovjek", true}, OrderCase{"šešira", "šešir", "šešir", true},
        OrderCase{"najljepših,", "ljepš", "ljepš", true}, OrderCase{"ščepanje,", "ščep", "ščep", true},
        // The 15-, 16- and 17-byte edges, with and without punctuation.
        OrderCase{"prijateljstvima", "prijateljstv", "prijateljstv", true},
        OrderCase{"prijateljstvima,", "prijateljstv", "prijateljstv", true},
        OrderCase{"prijateljstvimaa", "prijateljstv", "prijateljstv", true},
        OrderCase{"najprijateljskij", "prijateljškij", "prijateljškij", true},
        OrderCase{"najprijateljskiji", "prijateljškij", "prijateljškij", false},
        OrderCase{"najprijateljski,", "prijateljšk", "prijateljšk", true},
        OrderCase{"čččččččč", "čččččččč", "čččččččč", true}, OrderCase{"čččččččč,", "čččččččč", "čččččččč", false},
        OrderCase{"„da”", "„da”", "„da”", false},
        // ASCII beyond letters passes every stage; the punctuation goes, wherever it stands.
        OrderCase{"(datoteke)", "(datoteke)", "(datoteke)", true}, OrderCase{"e-mail", "e-mail", "e-mail", true},
        OrderCase{"-kuca,", "-kuc", "-kuc", true}, OrderCase{"NAJ-VIŠE,", "NAJ-VIŠE", "NAJ-VIŠE", true},
        OrderCase{"scc-dj", "scc-đ", "scc-đ", true}, OrderCase{"23.", "23", "23", true}, OrderCase{".", "", "", true},
        OrderCase{"2.3.", "23", "23", true}, OrderCase{"...", "", "", true},
        OrderCase{"Pretraži...", "traž", "traž", true}, OrderCase{"kuca,.", "kuc", "kuc", true},
        // The whole-word lookups and the prefix where respelling changed the
        // first bytes the fast path's filters are read from, and words of one
        // byte, whose second byte is none.
        OrderCase{"ocima", "oko", "oko", true}, OrderCase{"ljudi,", "ljud", "čovjek", true},
        OrderCase{"Ljudi", "ljud", "čovjek", true}, OrderCase{"dodji", "dođ", "dođ", true},
        OrderCase{"Najbolji,", "bolj", "bolj", true}, OrderCase{"a,", "a", "a", true}, OrderCase{"i", "i", "i", true},
        // The letter rules at their greatest growth.
        OrderCase{"zdz", "ždž", "ždž", true},
        OrderCase{"zdzzdzzdzzdzzdzd", "ždžždžždžždžždžd", "ždžždžždžždžždžd", true},
        OrderCase{"zagreb", "zagreb", "zagreb", true}, OrderCase{"Zagreb", "zagreb", "zagreb", true}));

// --- every word of the corpus ---

// Sanitizer builds run many times slower: they take every few words of
// the biggest list; the plain build takes them all.
#ifdef KORVEL_SANITIZED_TESTS
constexpr std::size_t FullListStride = 7;
#else
constexpr std::size_t FullListStride = 1;
#endif

void check_all(const std::vector<std::string>& words, const std::string& list) {
  std::size_t failures = 0;
  for (const std::string& word : words) {
    const std::string broken = check_fast_path(word);
    if (!broken.empty() && ++failures <= 10) ADD_FAILURE() << list << ": " << broken;
  }
  EXPECT_EQ(failures, 0u) << list;
}

TEST(FastPathIdentity, EveryWordOfTheCorpusInBothModes) {
  for (const char* list : {"hr-text-tokens.txt", "hr-wordforms.txt"}) {
    check_all(testing_support::read_corpus(list), list);
  }
  check_all(testing_support::read_corpus("hr-wordforms-full.txt", FullListStride), "hr-wordforms-full.txt");
}

}  // namespace
}  // namespace korvel
