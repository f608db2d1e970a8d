// WordTable: an immutable exact-match table from key words to values,
// laid down at compile time and looked up without allocating.
//
// The entries are kept as written; beside them the constructor lays down an
// open-addressing index with at least four slots per entry. A slot holds an
// entry number and 16 bits of the key's hash, so a lookup hashes the key
// once and compares a stored key only when those bits agree: a miss almost
// never reads an entry. The constructor runs only in constant evaluation:
// a duplicate key stops the build.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "text/bytes.hpp"

namespace korvel::data {

using text::load_bytes;

// Mixes the length and the first and last eight bytes: every key of the
// tables is hashed over all of its bytes up to sixteen.
[[nodiscard]] constexpr std::uint64_t hash_word(std::string_view word) noexcept {
  const std::size_t n = word.size();
  const std::uint64_t head = load_bytes(word.data(), n < 8 ? n : 8);
  const std::uint64_t tail = n > 8 ? load_bytes(word.data() + n - 8, 8) : 0;
  std::uint64_t h = head * 0x9E3779B97F4A7C15ULL ^ (tail + n) * 0xC2B2AE3D27D4EB4FULL;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 29;
  return h;
}

// Byte-for-byte equality, with two loads per side for the short words the
// tables hold instead of a call to memcmp.
[[nodiscard]] constexpr bool same_word(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (std::is_constant_evaluated() || n > 16) return a == b;
  if (n <= 8) return load_bytes(a.data(), n) == load_bytes(b.data(), n);
  return load_bytes(a.data(), 8) == load_bytes(b.data(), 8) &&
         load_bytes(a.data() + n - 8, 8) == load_bytes(b.data() + n - 8, 8);
}

template <typename Value>
struct TableEntry {
  std::string_view key;
  Value value;
};

// One slot of a table's index: the entry number + 1 (0 for an empty slot)
// and the top 16 bits of the entry key's hash.
struct TableSlot {
  std::uint16_t entry = 0;
  std::uint16_t fingerprint = 0;
};

[[nodiscard]] constexpr std::uint16_t fingerprint_of(std::uint64_t hash) noexcept {
  return static_cast<std::uint16_t>(hash >> 48);
}

// A read-only view of any WordTable with values of type `Value`, so that
// tables of different sizes can stand behind one type.
template <typename Value>
class WordTableView {
 public:
  using Entry = TableEntry<Value>;

  constexpr WordTableView(std::span<const Entry> entries, std::span<const TableSlot> slots, std::size_t min_key,
                          std::size_t max_key) noexcept
      : entries_(entries), slots_(slots), min_key_(min_key), max_key_(max_key) {}

  // The value stored under exactly `key` (whole, byte for byte), or null.
  [[nodiscard]] constexpr const Value* find(std::string_view key) const noexcept {
    if (key.size() < min_key_ || key.size() > max_key_) return nullptr;
    return find(key, hash_word(key));
  }

  // The same, for a caller that already holds hash_word(key).
  [[nodiscard]] constexpr const Value* find(std::string_view key, std::uint64_t hash) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    const std::uint16_t fingerprint = fingerprint_of(hash);
    for (std::size_t slot = hash & mask; slots_[slot].entry != 0; slot = (slot + 1) & mask) {
      if (slots_[slot].fingerprint != fingerprint) continue;
      const Entry& entry = entries_[slots_[slot].entry - 1];
      if (same_word(entry.key, key)) return &entry.value;
    }
    return nullptr;
  }

  [[nodiscard]] constexpr std::span<const Entry> entries() const noexcept { return entries_; }

 private:
  std::span<const Entry> entries_;
  std::span<const TableSlot> slots_;
  std::size_t min_key_;
  std::size_t max_key_;
};

template <typename Value, std::size_t N>
class WordTable {
 public:
  using Entry = TableEntry<Value>;
  static constexpr std::size_t SlotCount = std::bit_ceil(std::max<std::size_t>(4 * N, 8));
  static_assert(N < 0xFFFF, "slots hold 16-bit entry numbers");

  consteval explicit WordTable(const std::array<Entry, N>& entries) : entries_(entries) {
    for (std::size_t i = 0; i < N; ++i) {
      const std::string_view key = entries_[i].key;
      min_key_ = std::min(min_key_, key.size());
      max_key_ = std::max(max_key_, key.size());
      const std::uint64_t hash = hash_word(key);
      std::size_t slot = hash & (SlotCount - 1);
      while (slots_[slot].entry != 0) {
        if (entries_[slots_[slot].entry - 1].key == key) throw "duplicate key in a word table";
        slot = (slot + 1) & (SlotCount - 1);
      }
      slots_[slot] = {static_cast<std::uint16_t>(i + 1), fingerprint_of(hash)};
    }
  }

  [[nodiscard]] constexpr const Value* find(std::string_view key) const noexcept { return view().find(key); }
  [[nodiscard]] constexpr const Value* find(std::string_view key, std::uint64_t hash) const noexcept {
    return view().find(key, hash);
  }
  // Whether a key of this length could be in the table at all.
  [[nodiscard]] constexpr bool may_hold(std::size_t length) const noexcept {
    return length >= min_key_ && length <= max_key_;
  }

  [[nodiscard]] constexpr WordTableView<Value> view() const noexcept {
    return WordTableView<Value>(entries_, slots_, min_key_, max_key_);
  }

  [[nodiscard]] constexpr std::span<const Entry> entries() const noexcept { return entries_; }
  [[nodiscard]] static constexpr std::size_t size() noexcept { return N; }

 private:
  std::array<Entry, N> entries_;
  std::array<TableSlot, SlotCount> slots_{};
  std::size_t min_key_ = static_cast<std::size_t>(-1);
  std::size_t max_key_ = 0;
};

}  // namespace korvel::data
