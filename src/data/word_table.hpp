// WordTable: an immutable exact-match table from key words to values,
// laid down at compile time and looked up without allocating.
//
// The entries are kept as written; beside them the constructor lays down an
// index of buckets, about one per entry, each with four places. A place
// holds an entry number and 16 bits of the key's hash, so a lookup hashes
// the key once, compares the four fingerprints of one bucket at once, and
// compares a stored key only when one of them agrees: a miss almost never
// reads an entry, and takes one branch that it almost always takes the same
// way. The constructor runs only in constant evaluation: a duplicate key, or
// a table no multiplier spreads over its buckets, stops the build.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "text/ascii.hpp"
#include "text/bytes.hpp"
#include "text/word_hash.hpp"

namespace korvel::data {

using text::hash_word;

template <typename Value>
struct TableEntry {
  std::string_view key;
  Value value;
};

// One bucket of a table's index: up to BucketWays entries, each as the top
// 16 bits of its key's hash (its fingerprint; 0 marks an empty place), packed
// into one word so that all of them are compared at once, and its number.
inline constexpr std::size_t BucketWays = 4;

struct TableBucket {
  std::uint64_t fingerprints = 0;
  std::array<std::uint16_t, BucketWays> entries{};
};

// Never 0, which marks an empty place.
[[nodiscard]] constexpr std::uint16_t fingerprint_of(std::uint64_t hash) noexcept {
  const auto fingerprint = static_cast<std::uint16_t>(hash >> 48);
  return static_cast<std::uint16_t>(fingerprint | (fingerprint == 0));
}

// Where a hash falls among 2^bits buckets: the top bits of its product with
// the table's own odd multiplier, chosen when the table is built so that no
// bucket overflows.
[[nodiscard]] constexpr std::size_t bucket_of(std::uint64_t hash, std::uint64_t multiplier, unsigned bits) noexcept {
  return static_cast<std::size_t>((hash * multiplier) >> (64 - bits));
}

// A read-only view of any WordTable with values of type `Value`, so that
// tables of different sizes can stand behind one type.
template <typename Value>
class WordTableView {
 public:
  using Entry = TableEntry<Value>;

  // `buckets` holds a power of two of them.
  constexpr WordTableView(std::span<const Entry> entries, std::span<const TableBucket> buckets,
                          std::uint64_t multiplier, std::size_t min_key, std::size_t max_key) noexcept
      : entries_(entries),
        buckets_(buckets),
        multiplier_(multiplier),
        bits_(static_cast<unsigned>(std::countr_zero(buckets.size()))),
        min_key_(min_key),
        max_key_(max_key) {}

  // The value stored under exactly `key` (whole, byte for byte), or null.
  [[nodiscard]] constexpr const Value* find(std::string_view key) const noexcept {
    if (key.size() < min_key_ || key.size() > max_key_) return nullptr;
    return find(key, hash_word(key));
  }

  // The same, for a caller that already holds hash_word(key), for a key of
  // any length. A miss, by far the common case, costs one bucket and one
  // predictable branch: the key's fingerprint matches none of the bucket's.
  [[nodiscard]] constexpr const Value* find(std::string_view key, std::uint64_t hash) const noexcept {
    const std::size_t at = index_of(key, hash);
    return at == NotFound ? nullptr : &entries_[at].value;
  }

  // Whether the table holds `key`. Unlike comparing find()'s address with
  // null, this is a constant expression for every compiler, and it costs
  // one hash, so tables can be derived from other tables at build time.
  [[nodiscard]] constexpr bool contains(std::string_view key) const noexcept {
    return may_hold(key.size()) && index_of(key, hash_word(key)) != NotFound;
  }

  [[nodiscard]] constexpr std::span<const Entry> entries() const noexcept { return entries_; }

  // Whether a key of this length could be in the table at all.
  [[nodiscard]] constexpr bool may_hold(std::size_t length) const noexcept {
    return length >= min_key_ && length <= max_key_;
  }

 private:
  static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);

  // The number of the entry stored under exactly `key`, or NotFound.
  [[nodiscard]] constexpr std::size_t index_of(std::string_view key, std::uint64_t hash) const noexcept {
    const TableBucket& bucket = buckets_[bucket_of(hash, multiplier_, bits_)];
    std::uint64_t matches = text::lanes_equal16(bucket.fingerprints, fingerprint_of(hash));
    if (matches == 0) return NotFound;
    do {
      const std::size_t way = static_cast<std::size_t>(std::countr_zero(matches)) / 16;
      const std::size_t at = bucket.entries[way];
      if (text::same_bytes(entries_[at].key, key)) return at;
      matches &= matches - 1;
    } while (matches != 0);
    return NotFound;
  }

  std::span<const Entry> entries_;
  std::span<const TableBucket> buckets_;
  std::uint64_t multiplier_;
  unsigned bits_;
  std::size_t min_key_;
  std::size_t max_key_;
};

template <typename Value, std::size_t N>
class WordTable {
 public:
  using Entry = TableEntry<Value>;
  // About one bucket per entry: four places each, so that a multiplier
  // with no overflowing bucket is found within a few tries.
  static constexpr unsigned BucketBits = std::bit_width(std::bit_ceil(std::max<std::size_t>(N, 2))) - 1;
  static constexpr std::size_t BucketCount = std::size_t{1} << BucketBits;
  static_assert(N < 0xFFFF, "buckets hold 16-bit entry numbers");

  consteval explicit WordTable(const std::array<Entry, N>& entries) : entries_(entries) {
    for (std::size_t i = 0; i < N; ++i) {
      const std::string_view key = entries_[i].key;
      min_key_ = std::min(min_key_, key.size());
      max_key_ = std::max(max_key_, key.size());
    }
    // Odd multipliers, tried in turn, until every bucket holds at most
    // BucketWays entries.
    std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
    for (std::size_t tries = 0; !lay_down(multiplier | 1); ++tries, multiplier += 0x6A09E667F3BCC90AULL) {
      if (tries == 4096) throw "no multiplier spreads this word table";
    }
  }

  [[nodiscard]] constexpr const Value* find(std::string_view key) const noexcept { return view().find(key); }
  [[nodiscard]] constexpr const Value* find(std::string_view key, std::uint64_t hash) const noexcept {
    return view().find(key, hash);
  }
  [[nodiscard]] constexpr bool may_hold(std::size_t length) const noexcept { return view().may_hold(length); }
  [[nodiscard]] constexpr bool contains(std::string_view key) const noexcept { return view().contains(key); }

  [[nodiscard]] constexpr WordTableView<Value> view() const noexcept {
    return WordTableView<Value>(entries_, buckets_, multiplier_, min_key_, max_key_);
  }

  [[nodiscard]] constexpr std::span<const Entry> entries() const noexcept { return entries_; }
  [[nodiscard]] static constexpr std::size_t size() noexcept { return N; }

 private:
  consteval bool lay_down(std::uint64_t multiplier) {
    buckets_ = {};
    for (std::size_t i = 0; i < N; ++i) {
      const std::uint64_t hash = hash_word(entries_[i].key);
      TableBucket& bucket = buckets_[bucket_of(hash, multiplier, BucketBits)];
      // Equal keys have equal hashes, so a duplicate shares this bucket.
      std::size_t way = 0;
      while (way < BucketWays && ((bucket.fingerprints >> (16 * way)) & 0xFFFF) != 0) {
        if (entries_[bucket.entries[way]].key == entries_[i].key) throw "duplicate key in a word table";
        ++way;
      }
      if (way == BucketWays) return false;
      bucket.fingerprints |= static_cast<std::uint64_t>(fingerprint_of(hash)) << (16 * way);
      bucket.entries[way] = static_cast<std::uint16_t>(i);
    }
    multiplier_ = multiplier;
    return true;
  }

  std::array<Entry, N> entries_;
  std::array<TableBucket, BucketCount> buckets_{};
  std::uint64_t multiplier_ = 0;
  std::size_t min_key_ = static_cast<std::size_t>(-1);
  std::size_t max_key_ = 0;
};

}  // namespace korvel::data
