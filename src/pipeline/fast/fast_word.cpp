#include "pipeline/fast/fast_word.hpp"

#include <array>
#include <cstdint>

#include "data/punctuation.hpp"
#include "data/unicode_case.hpp"
#include "normalise/letter_rules.hpp"
#include "pipeline/fold_case.hpp"
#include "text/ascii.hpp"
#include "text/bytes.hpp"
#include "text/utf8.hpp"

#ifdef KORVEL_FAST_PATH_SSE2
#include <emmintrin.h>
#endif

namespace korvel {
namespace {

// The ASCII bytes the fast path takes: the printable ones, the space
// excepted.
constexpr unsigned char FirstPrintable = 0x21;  // !
constexpr unsigned char LastPrintable = 0x7E;   // ~

// The Croatian letters the fast path takes beyond ASCII, small and
// capital. Each is two bytes, a lead of C4 or C5 and a continuation, and
// the capital's continuation is one below the small letter's, so the
// lowering adds one to it. The byte sets below are worked out from these
// characters, and the build stops if that no longer holds.
constexpr std::array<char32_t, 5> CroatianSmall = {0x010D, 0x0107, 0x0111, 0x0161, 0x017E};    // č ć đ š ž
constexpr std::array<char32_t, 5> CroatianCapital = {0x010C, 0x0106, 0x0110, 0x0160, 0x017D};  // Č Ć Đ Š Ž

constexpr unsigned char LeadC4 = 0xC4;
constexpr unsigned char LeadC5 = 0xC5;

// The continuations of the letters with one lead, small or capital.
struct Continuations {
  std::array<unsigned char, 5> bytes{};
  std::size_t count = 0;
};

consteval Continuations continuations(unsigned char lead, bool small) {
  Continuations found;
  for (std::size_t i = 0; i < CroatianSmall.size(); ++i) {
    const char32_t cp = small ? CroatianSmall[i] : CroatianCapital[i];
    char bytes[4];
    if (text::encode_utf8(cp, bytes) != 2) throw "a Croatian letter of other than two bytes";
    if (static_cast<unsigned char>(bytes[0]) != lead) continue;
    found.bytes[found.count++] = static_cast<unsigned char>(bytes[1]);
  }
  return found;
}

consteval bool capitals_lower_by_one() {
  for (std::size_t i = 0; i < CroatianSmall.size(); ++i) {
    char32_t lowered[2];
    if (data::unicode_case::to_lower(CroatianCapital[i], lowered) != 1 || lowered[0] != CroatianSmall[i]) return false;
    if (!data::unicode_case::is_lowercase(CroatianSmall[i]) || CroatianCapital[i] + 1 != CroatianSmall[i]) return false;
    char small[4];
    char capital[4];
    text::encode_utf8(CroatianSmall[i], small);
    text::encode_utf8(CroatianCapital[i], capital);
    if (small[0] != capital[0] || static_cast<unsigned char>(small[1]) != static_cast<unsigned char>(capital[1]) + 1) {
      return false;
    }
    if (static_cast<unsigned char>(small[0]) != LeadC4 && static_cast<unsigned char>(small[0]) != LeadC5) return false;
  }
  return true;
}
static_assert(capitals_lower_by_one());

constexpr Continuations SmallAfterC4 = continuations(LeadC4, true);
constexpr Continuations CapitalAfterC4 = continuations(LeadC4, false);
constexpr Continuations SmallAfterC5 = continuations(LeadC5, true);
constexpr Continuations CapitalAfterC5 = continuations(LeadC5, false);

static_assert(SmallAfterC4.count + CapitalAfterC4.count + SmallAfterC5.count + CapitalAfterC5.count ==
              2 * CroatianSmall.size());
static_assert(SmallAfterC4.count == 3 && CapitalAfterC4.count == 3 && SmallAfterC5.count == 2 &&
              CapitalAfterC5.count == 2);

// What each form finds in the word's sixteen lanes: one bit a byte, bit i
// for byte i.
struct LaneBits {
  std::uint32_t printable = 0;             // FirstPrintable..LastPrintable
  std::uint32_t leads = 0;                 // C4, C5
  std::uint32_t letter_continuations = 0;  // a continuation of a Croatian letter, after its lead
};

// Whether the fast path takes the word, from the lanes: written once, for
// both forms. Every lead is followed by a continuation of one of its
// letters (so no lead is last), and no other byte beyond printable ASCII
// is there.
bool taken(const LaneBits& bits, std::size_t size) noexcept {
  const std::uint32_t all = (std::uint32_t{1} << size) - 1;
  return (bits.printable | bits.leads | bits.letter_continuations) == all &&
         (bits.leads << 1) == bits.letter_continuations;
}

// What a taken word holds, from the lanes of the facts found after it was
// taken.
FastWord taken_word(std::size_t size, std::uint32_t leads, std::uint32_t small, std::uint32_t symbols,
                    std::uint32_t punctuation) noexcept {
  FastWord word;
  word.taken = true;
  word.size = static_cast<std::uint8_t>(size);
  word.keeps_case = small == 0 && !always_lowered(size);
  word.ascii = leads == 0;
  word.symbols = symbols != 0;
  word.punctuation = static_cast<std::uint16_t>(punctuation);
  return word;
}

// The word's bytes, zero past its end, with no read past it.
[[gnu::always_inline]] inline text::Bytes16 load_word(std::string_view word) noexcept {
  return text::load_up_to_16(word.data(), word.size());
}

// The text the pipeline starts from, and the character count.
void finish(FastWord& read, std::uint64_t low, std::uint64_t high) noexcept {
  read.low = low;
  read.high = high;
  read.chars = read.ascii
                   ? read.size
                   : static_cast<std::uint8_t>(read.size - text::continuations_in(low) - text::continuations_in(high));
}

// --- the scalar form: two 64-bit words, one byte a lane ---

// The high bits of the lanes, one bit each.
constexpr std::uint32_t lane_bits(std::uint64_t high_bits) noexcept {
  return static_cast<std::uint32_t>((((high_bits >> 7) & text::Lanes) * 0x0102040810204080ULL) >> 56);
}
static_assert(lane_bits(0x8000000000000080ULL) == 0x81);
static_assert(lane_bits(0x0000800000008000ULL) == 0x22);

template <typename Test>
std::uint32_t bits_of(const text::Bytes16& word, Test&& test) noexcept {
  return lane_bits(test(word.low)) | (lane_bits(test(word.high)) << 8);
}

std::uint64_t lanes_in(std::uint64_t word, const Continuations& set) noexcept {
  std::uint64_t found = 0;
  for (std::size_t i = 0; i < set.count; ++i) found |= text::lanes_equal(word, set.bytes[i]);
  return found;
}

// A–Z lowered, and the capitals' continuations up by one: no lane carries
// into the next.
std::uint64_t lowered(std::uint64_t word) noexcept {
  const std::uint64_t capital = lanes_in(word, CapitalAfterC4) | lanes_in(word, CapitalAfterC5);
  return text::lanes_to_lower_of_any(word) + (capital >> 7);
}

#ifdef KORVEL_FAST_PATH_SSE2
// --- the SSE2 form: the sixteen lanes in one register ---

__m128i splat(unsigned char byte) noexcept { return _mm_set1_epi8(static_cast<char>(byte)); }

std::uint32_t bits(__m128i lanes) noexcept { return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes)); }

// The word's bytes in the register's lanes, zero past its end, with no
// read past it, as load_word gives them. Each length builds the register
// itself, so the lengths meet in a register: with the two halves loaded
// first and joined after, the compiler joined them through the stack,
// and the vector's load waited for the store of its high half.
[[gnu::always_inline]] inline __m128i load_lanes(std::string_view word) noexcept {
  const char* text = word.data();
  const std::size_t n = word.size();
  if (n < 8) return _mm_cvtsi64_si128(static_cast<long long>(text::load_bytes(text, n)));
  const __m128i low = _mm_cvtsi64_si128(static_cast<long long>(text::load_8(text)));
  if (n == 8) return low;
  const std::uint64_t high = text::load_8(text + n - 8) >> (8 * (16 - n));
  return _mm_unpacklo_epi64(low, _mm_cvtsi64_si128(static_cast<long long>(high)));
}

__m128i vector_equal(__m128i word, unsigned char byte) noexcept { return _mm_cmpeq_epi8(word, splat(byte)); }

// vector_equal as an object, for the helpers that take a set of bytes: a
// call through it is inlined, where one through the function's address
// need not be.
constexpr auto equal_lanes = [](__m128i word, unsigned char byte) noexcept { return vector_equal(word, byte); };

// Lanes in [low, high], as unsigned bytes: moved so that `low` is the
// least signed byte, one signed compare.
__m128i vector_in_range(__m128i word, unsigned char low, unsigned char high) noexcept {
  const __m128i moved = _mm_add_epi8(word, splat(static_cast<unsigned char>(0x80 - low)));
  return _mm_cmplt_epi8(moved, splat(static_cast<unsigned char>(0x80 + (high - low) + 1)));
}

template <std::size_t Count>
__m128i vector_in_set(__m128i word, const Continuations& set) noexcept {
  __m128i found = vector_equal(word, set.bytes[0]);
  if constexpr (Count > 1) found = _mm_or_si128(found, vector_equal(word, set.bytes[1]));
  if constexpr (Count > 2) found = _mm_or_si128(found, vector_equal(word, set.bytes[2]));
  static_assert(Count <= 3);
  return found;
}
#endif

}  // namespace

FastWord read_fast_word_scalar(std::string_view word) noexcept {
  if (!fast_word_length(word.size())) return {};
  const text::Bytes16 bytes = load_word(word);
  LaneBits lanes;
  lanes.printable =
      bits_of(bytes, [](std::uint64_t w) { return text::lanes_in_range_of_any(w, FirstPrintable, LastPrintable); });
  std::uint32_t small = 0;
  if (((bytes.low | bytes.high) & text::HighBits) != 0) {
    const std::uint32_t c4 = bits_of(bytes, [](std::uint64_t w) { return text::lanes_equal(w, LeadC4); });
    const std::uint32_t c5 = bits_of(bytes, [](std::uint64_t w) { return text::lanes_equal(w, LeadC5); });
    const std::uint32_t small_c4 = bits_of(bytes, [](std::uint64_t w) { return lanes_in(w, SmallAfterC4); });
    const std::uint32_t small_c5 = bits_of(bytes, [](std::uint64_t w) { return lanes_in(w, SmallAfterC5); });
    const std::uint32_t capital_c4 = bits_of(bytes, [](std::uint64_t w) { return lanes_in(w, CapitalAfterC4); });
    const std::uint32_t capital_c5 = bits_of(bytes, [](std::uint64_t w) { return lanes_in(w, CapitalAfterC5); });
    lanes.leads = c4 | c5;
    small = ((c4 << 1) & small_c4) | ((c5 << 1) & small_c5);
    lanes.letter_continuations = ((c4 << 1) & (small_c4 | capital_c4)) | ((c5 << 1) & (small_c5 | capital_c5));
  }
  if (!taken(lanes, word.size())) return {};
  small |= bits_of(bytes, [](std::uint64_t w) { return text::lanes_in_range_of_any(w, 'a', 'z'); });
  const std::uint32_t symbols = bits_of(bytes, text::symbols_in);
  const std::uint32_t punctuation =
      symbols != 0 ? bits_of(bytes, [](std::uint64_t w) { return data::punctuation_lanes(w); }) : 0;
  FastWord read = taken_word(word.size(), lanes.leads, small, symbols, punctuation);
  if (read.keeps_case) {
    finish(read, bytes.low, bytes.high);
    return read;
  }
  finish(read, lowered(bytes.low), lowered(bytes.high));
  if (read.ascii) {
    read.rule_letters = static_cast<std::uint16_t>(lane_bits(normalise::rule_letter_lanes(read.low)) |
                                                   (lane_bits(normalise::rule_letter_lanes(read.high)) << 8));
  }
  return read;
}

#ifdef KORVEL_FAST_PATH_SSE2
FastWord read_fast_word_sse2(std::string_view word) noexcept {
  if (!fast_word_length(word.size())) return {};
  const __m128i lanes = load_lanes(word);
  LaneBits found;
  // The capitals' continuations go up by one as the word is lowered.
  __m128i capital = _mm_setzero_si128();
  std::uint32_t small = 0;
  if (const std::uint32_t beyond_ascii = bits(lanes); beyond_ascii != 0) {
    const __m128i leads = _mm_or_si128(vector_equal(lanes, LeadC4), vector_equal(lanes, LeadC5));
    found.leads = bits(leads);
    // A byte that is neither a lead of a Croatian letter nor a
    // continuation declines the word at once (quotes, dashes, other
    // scripts).
    if ((beyond_ascii & ~(found.leads | bits(vector_in_range(lanes, 0x80, 0xBF)))) != 0) return {};
    // Each byte beside the one before it, to match a continuation with
    // its lead.
    const __m128i before = _mm_slli_si128(lanes, 1);
    const __m128i after_c4 = vector_equal(before, LeadC4);
    const __m128i after_c5 = vector_equal(before, LeadC5);
    const __m128i small_letters =
        _mm_or_si128(_mm_and_si128(after_c4, vector_in_set<SmallAfterC4.count>(lanes, SmallAfterC4)),
                     _mm_and_si128(after_c5, vector_in_set<SmallAfterC5.count>(lanes, SmallAfterC5)));
    capital = _mm_or_si128(_mm_and_si128(after_c4, vector_in_set<CapitalAfterC4.count>(lanes, CapitalAfterC4)),
                           _mm_and_si128(after_c5, vector_in_set<CapitalAfterC5.count>(lanes, CapitalAfterC5)));
    small = bits(small_letters);
    found.letter_continuations = bits(_mm_or_si128(small_letters, capital));
  }
  // After the bytes beyond ASCII, which decline most words the fast path
  // does not take.
  found.printable = bits(vector_in_range(lanes, FirstPrintable, LastPrintable));
  if (!taken(found, word.size())) return {};
  const __m128i upper = vector_in_range(lanes, 'A', 'Z');
  small |= bits(vector_in_range(lanes, 'a', 'z'));
  const std::uint32_t symbols = bits(vector_in_range(lanes, text::FirstSymbol, text::LastSymbol));
  const std::uint32_t punctuation = symbols != 0 ? bits(data::punctuation_lanes(lanes, equal_lanes)) : 0;
  FastWord read = taken_word(word.size(), found.leads, small, symbols, punctuation);
  if (read.keeps_case) {
    finish(read, static_cast<std::uint64_t>(_mm_cvtsi128_si64(lanes)),
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes))));
    return read;
  }
  // A–Z lowered (their case bit set), the capitals' continuations up by one.
  const __m128i out = _mm_add_epi8(
      lanes, _mm_or_si128(_mm_and_si128(upper, splat(text::CaseBit)), _mm_and_si128(capital, splat(0x01))));
  if (read.ascii) {
    read.rule_letters = static_cast<std::uint16_t>(bits(normalise::rule_letter_lanes(out, equal_lanes)));
  }
  finish(read, static_cast<std::uint64_t>(_mm_cvtsi128_si64(out)),
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(out, out))));
  return read;
}
#endif

}  // namespace korvel
