#include "pipeline/fast_word.hpp"

#include <array>
#include <bit>
#include <cstdint>

#include "data/punctuation.hpp"
#include "data/unicode_case.hpp"
#include "text/ascii.hpp"
#include "text/bytes.hpp"
#include "text/utf8.hpp"

#ifdef KORVEL_FAST_PATH_SSE2
#include <emmintrin.h>
#endif

namespace korvel {
namespace {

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
    if (utf8::encode(cp, bytes) != 2) throw "a Croatian letter of other than two bytes";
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
    utf8::encode(CroatianSmall[i], small);
    utf8::encode(CroatianCapital[i], capital);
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

// What each form finds in the word's sixteen lanes: one bit a byte, bit i
// for byte i.
struct LaneBits {
  std::uint32_t letters;         // A–Z, a–z
  std::uint32_t small_letters;   // a–z
  std::uint32_t lead_c4;         // C4
  std::uint32_t lead_c5;         // C5
  std::uint32_t small_after_c4;  // a continuation of a small letter led by C4
  std::uint32_t capital_after_c4;
  std::uint32_t small_after_c5;
  std::uint32_t capital_after_c5;
  std::uint32_t marks;  // the punctuation set
};

// The class, from the lanes: written once, for both forms.
FastWord classify(const LaneBits& bits, std::size_t size) noexcept {
  FastWord word;
  const std::uint32_t all = (std::uint32_t{1} << size) - 1;
  const std::uint32_t last = std::uint32_t{1} << (size - 1);
  const std::uint32_t after_c4 = bits.lead_c4 << 1;
  const std::uint32_t after_c5 = bits.lead_c5 << 1;
  const std::uint32_t c4_letters = bits.small_after_c4 | bits.capital_after_c4;
  const std::uint32_t c5_letters = bits.small_after_c5 | bits.capital_after_c5;
  // Every lead is followed by one of its letters' continuations, every
  // continuation follows its lead, and a mark stands only last, after a
  // letter.
  const std::uint32_t mark = size > 1 ? bits.marks & last : 0;
  const std::uint32_t covered =
      bits.letters | bits.lead_c4 | bits.lead_c5 | (after_c4 & c4_letters) | (after_c5 & c5_letters) | mark;
  word.taken = (after_c4 & ~c4_letters) == 0 && (after_c5 & ~c5_letters) == 0 && covered == all;
  const std::uint32_t small = bits.small_letters | (after_c4 & bits.small_after_c4) | (after_c5 & bits.small_after_c5);
  word.keeps_case = small == 0 && size > 1;
  word.mark = mark != 0;
  const auto leads = static_cast<std::size_t>(std::popcount(bits.lead_c4 | bits.lead_c5));
  word.ascii = leads == 0;
  word.size = static_cast<std::uint8_t>(size);
  word.chars = static_cast<std::uint8_t>(size - leads);
  return word;
}

// The word's bytes, zero past its end, with no read past it: one or two
// eight-byte loads that overlap within the word, or a short load.
struct Loaded {
  std::uint64_t low;
  std::uint64_t high;
};

Loaded load_word(std::string_view word) noexcept {
  const std::size_t n = word.size();
  if (n < 8) return {text::load_bytes(word.data(), n), 0};
  const std::uint64_t low = text::load_8(word.data());
  const std::uint64_t high = n > 8 ? text::load_8(word.data() + n - 8) >> (8 * (16 - n)) : 0;
  return {low, high};
}

// --- the scalar form: two 64-bit words, one byte a lane ---

// The high bits of the lanes, one bit each.
constexpr std::uint32_t lane_bits(std::uint64_t high_bits) noexcept {
  return static_cast<std::uint32_t>((((high_bits >> 7) & ascii::Lanes) * 0x0102040810204080ULL) >> 56);
}
static_assert(lane_bits(0x8000000000000080ULL) == 0x81);
static_assert(lane_bits(0x0000800000008000ULL) == 0x22);

template <typename Test>
std::uint32_t bits_of(const Loaded& word, Test&& test) noexcept {
  return lane_bits(test(word.low)) | (lane_bits(test(word.high)) << 8);
}

std::uint64_t lanes_in(std::uint64_t word, const Continuations& set) noexcept {
  std::uint64_t found = 0;
  for (std::size_t i = 0; i < set.count; ++i) found |= ascii::lanes_equal(word, set.bytes[i]);
  return found;
}

std::uint64_t marks_in(std::uint64_t word) noexcept {
  std::uint64_t found = 0;
  for (const char p : data::PunctuationSet) found |= ascii::lanes_equal(word, static_cast<unsigned char>(p));
  return found;
}

// A–Z up by 0x20, and the capitals' continuations up by one: no lane
// carries into the next.
std::uint64_t lowered(std::uint64_t word) noexcept {
  const std::uint64_t upper = ascii::in_range_of_any(word, 'A', 'Z');
  const std::uint64_t capital = lanes_in(word, CapitalAfterC4) | lanes_in(word, CapitalAfterC5);
  return word + (upper >> 2) + (capital >> 7);
}

#ifdef KORVEL_FAST_PATH_SSE2
// --- the SSE2 form: the sixteen lanes in one register ---

__m128i splat(unsigned char byte) noexcept { return _mm_set1_epi8(static_cast<char>(byte)); }

std::uint32_t bits(__m128i lanes) noexcept { return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes)); }

__m128i equal(__m128i word, unsigned char byte) noexcept { return _mm_cmpeq_epi8(word, splat(byte)); }

// Lanes in [low, high], as unsigned bytes.
__m128i in_range(__m128i word, unsigned char low, unsigned char high) noexcept {
  const __m128i offset = _mm_sub_epi8(word, splat(low));
  return _mm_cmpeq_epi8(_mm_min_epu8(offset, splat(static_cast<unsigned char>(high - low))), offset);
}

__m128i in_set(__m128i word, const Continuations& set) noexcept {
  __m128i found = _mm_setzero_si128();
  for (std::size_t i = 0; i < set.count; ++i) found = _mm_or_si128(found, equal(word, set.bytes[i]));
  return found;
}
#endif

}  // namespace

FastWord read_fast_word_scalar(std::string_view word) noexcept {
  if (word.empty() || word.size() > FastWordMaxBytes) return {};
  const Loaded bytes = load_word(word);
  LaneBits lanes{};
  lanes.small_letters = bits_of(bytes, [](std::uint64_t w) { return ascii::in_range_of_any(w, 'a', 'z'); });
  lanes.letters =
      lanes.small_letters | bits_of(bytes, [](std::uint64_t w) { return ascii::in_range_of_any(w, 'A', 'Z'); });
  lanes.lead_c4 = bits_of(bytes, [](std::uint64_t w) { return ascii::lanes_equal(w, LeadC4); });
  lanes.lead_c5 = bits_of(bytes, [](std::uint64_t w) { return ascii::lanes_equal(w, LeadC5); });
  lanes.small_after_c4 = bits_of(bytes, [](std::uint64_t w) { return lanes_in(w, SmallAfterC4); });
  lanes.capital_after_c4 = bits_of(bytes, [](std::uint64_t w) { return lanes_in(w, CapitalAfterC4); });
  lanes.small_after_c5 = bits_of(bytes, [](std::uint64_t w) { return lanes_in(w, SmallAfterC5); });
  lanes.capital_after_c5 = bits_of(bytes, [](std::uint64_t w) { return lanes_in(w, CapitalAfterC5); });
  lanes.marks = bits_of(bytes, marks_in);
  FastWord read = classify(lanes, word.size());
  if (!read.taken) return {};
  read.low = read.keeps_case ? bytes.low : lowered(bytes.low);
  read.high = read.keeps_case ? bytes.high : lowered(bytes.high);
  return read;
}

#ifdef KORVEL_FAST_PATH_SSE2
FastWord read_fast_word_sse2(std::string_view word) noexcept {
  if (word.empty() || word.size() > FastWordMaxBytes) return {};
  const Loaded bytes = load_word(word);
  const __m128i lanes = _mm_set_epi64x(static_cast<long long>(bytes.high), static_cast<long long>(bytes.low));
  const __m128i small = in_range(lanes, 'a', 'z');
  const __m128i upper = in_range(lanes, 'A', 'Z');
  const __m128i capital = _mm_or_si128(in_set(lanes, CapitalAfterC4), in_set(lanes, CapitalAfterC5));
  LaneBits found{};
  found.small_letters = bits(small);
  found.letters = bits(_mm_or_si128(small, upper));
  found.lead_c4 = bits(equal(lanes, LeadC4));
  found.lead_c5 = bits(equal(lanes, LeadC5));
  found.small_after_c4 = bits(in_set(lanes, SmallAfterC4));
  found.capital_after_c4 = bits(in_set(lanes, CapitalAfterC4));
  found.small_after_c5 = bits(in_set(lanes, SmallAfterC5));
  found.capital_after_c5 = bits(in_set(lanes, CapitalAfterC5));
  __m128i marks = _mm_setzero_si128();
  for (const char p : data::PunctuationSet) marks = _mm_or_si128(marks, equal(lanes, static_cast<unsigned char>(p)));
  found.marks = bits(marks);
  FastWord read = classify(found, word.size());
  if (!read.taken) return {};
  if (read.keeps_case) {
    read.low = bytes.low;
    read.high = bytes.high;
    return read;
  }
  // A–Z up by 0x20, the capitals' continuations up by one.
  const __m128i add = _mm_or_si128(_mm_and_si128(upper, splat(0x20)), _mm_and_si128(capital, splat(0x01)));
  const __m128i out = _mm_add_epi8(lanes, add);
  read.low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(out));
  read.high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(out, out)));
  return read;
}
#endif

FastWord read_fast_word(std::string_view word) noexcept {
#ifdef KORVEL_FAST_PATH_SSE2
  return read_fast_word_sse2(word);
#else
  return read_fast_word_scalar(word);
#endif
}

}  // namespace korvel
