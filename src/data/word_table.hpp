// WordTable: an immutable exact-match table from key words to values,
// laid down at compile time and looked up without allocating.
//
// The entries are kept as written; beside them the constructor lays down an
// open-addressing index (a slot holds an entry number + 1, 0 is empty)
// with at least four slots per entry, so a lookup hashes the key once and
// almost always compares at most one stored key. The constructor runs
// only in constant evaluation: a duplicate key stops the build.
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

namespace korvel::data {

// The bytes of `text[0, n)`, n <= 8, as a little-endian number.
[[nodiscard]] constexpr std::uint64_t load_bytes(const char* text, std::size_t n) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])); };
  if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value |= byte(i) << (8 * i);
    return value;
  }
  if (n == 8) {
    std::uint64_t value;
    std::memcpy(&value, text, 8);
    return value;
  }
  if (n >= 4) {  // two overlapping loads cover every byte exactly once in value
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, text, 4);
    std::memcpy(&high, text + n - 4, 4);
    return low | (static_cast<std::uint64_t>(high) << (8 * (n - 4)));
  }
  if (n == 0) return 0;
  return byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
}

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

template <typename Value>
struct TableEntry {
  std::string_view key;
  Value value;
};

// A read-only view of any WordTable with values of type `Value`, so that
// tables of different sizes can stand behind one type.
template <typename Value>
class WordTableView {
 public:
  using Entry = TableEntry<Value>;

  constexpr WordTableView(std::span<const Entry> entries, std::span<const std::uint16_t> slots,
                          std::size_t min_key, std::size_t max_key) noexcept
      : entries_(entries), slots_(slots), min_key_(min_key), max_key_(max_key) {}

  // The value stored under exactly `key` (whole, byte for byte), or null.
  [[nodiscard]] constexpr const Value* find(std::string_view key) const noexcept {
    if (key.size() < min_key_ || key.size() > max_key_) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash_word(key) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
      const Entry& entry = entries_[slots_[slot] - 1];
      if (entry.key == key) return &entry.value;
    }
    return nullptr;
  }

  [[nodiscard]] constexpr std::span<const Entry> entries() const noexcept { return entries_; }

 private:
  std::span<const Entry> entries_;
  std::span<const std::uint16_t> slots_;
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
      std::size_t slot = hash_word(key) & (SlotCount - 1);
      while (slots_[slot] != 0) {
        if (entries_[slots_[slot] - 1].key == key) throw "duplicate key in a word table";
        slot = (slot + 1) & (SlotCount - 1);
      }
      slots_[slot] = static_cast<std::uint16_t>(i + 1);
    }
  }

  [[nodiscard]] constexpr const Value* find(std::string_view key) const noexcept { return view().find(key); }

  [[nodiscard]] constexpr WordTableView<Value> view() const noexcept {
    return WordTableView<Value>(entries_, slots_, min_key_, max_key_);
  }

  [[nodiscard]] constexpr std::span<const Entry> entries() const noexcept { return entries_; }
  [[nodiscard]] static constexpr std::size_t size() noexcept { return N; }

 private:
  std::array<Entry, N> entries_;
  std::array<std::uint16_t, SlotCount> slots_{};
  std::size_t min_key_ = static_cast<std::size_t>(-1);
  std::size_t max_key_ = 0;
};

}  // namespace korvel::data
