// Form: the owned UTF-8 string that carries a word through the pipeline,
// with what the stages have learned about it.
//
// Nearly every word a stemmer sees is short, so a Form keeps up to
// InlineCapacity bytes inside the object and touches the heap only for
// longer text. Stemming an ordinary word therefore allocates nothing,
// the returned form included.
//
// The text sits between two runs of Padding zero bytes: the eight before
// it, and the eight from its end on. Any eight-byte load that starts in
// [data() - Padding, data() + size()] therefore stays inside the buffer,
// and what it reads outside the text is zero, so a stage can scan a form
// eight bytes at a time with no branch on how many are left.
//
// Facts about the text (whether it is all ASCII, its character count,
// whether it holds a symbol, '!'..'?', its word-table hash) are a cache:
// each is worked out once, on first use or by the stage that made the
// text as a by-product of its own work (cache_*), and forgotten whenever
// the text changes. A stage later in the pipeline asks for them instead of
// scanning again. The cache is mutable, so that a const form fills it; a
// false entry would give a wrong stem, which the builds that define
// KORVEL_CHECK_FACTS catch at every stage boundary (facts_hold).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "text/ascii.hpp"
#include "text/bytes.hpp"
#include "text/utf8.hpp"
#include "text/word_hash.hpp"

namespace korvel::text {

// The text of a Form from one of its bytes to its end, as a view that only
// a Form makes: whoever takes one may read the eight bytes before its end
// and the eight from its end on, which the form's padding keeps inside its
// buffer. It is passed as a string_view is, in two registers.
class FormPart {
 public:
  [[nodiscard]] constexpr std::string_view view() const noexcept { return {data_, size_}; }
  [[nodiscard]] constexpr std::size_t size() const noexcept { return size_; }
  // The part from its byte `from` (at most size()) on, which ends where
  // this one does and so is a part of the form too.
  [[nodiscard]] constexpr FormPart after(std::size_t from) const noexcept {
    assert(from <= size_);
    return {data_ + from, size_ - from};
  }

 private:
  friend class Form;
  constexpr FormPart(const char* data, std::size_t size) noexcept : data_(data), size_(size) {}

  const char* data_;
  std::size_t size_;
};

class Form {
 public:
  // Room for any word of up to 64 bytes at every stage: lower-casing grows
  // a word by at most half, the letter rules by at most two thirds.
  static constexpr std::size_t InlineCapacity = 112;
  // Zero bytes before the text and after its end (see above). The ones
  // after the end also let an eight-byte store at the end (append_word)
  // need room only for the bytes it keeps: a form reserved for its final
  // size never grows again.
  static constexpr std::size_t Padding = 8;
  // The text starts at an address that is a multiple of this, inline or
  // on the heap, so that a reader may load the eight-byte word of it that
  // holds a given byte (the padding keeps every such word in the buffer).
  static constexpr std::size_t TextAlignment = 8;

  Form() noexcept { clear_padding(); }
  explicit Form(std::string_view text) : Form() { append(text); }

  Form(const Form& other) : Form() {
    append(other.view());
    copy_facts(other);
  }
  Form(Form&& other) noexcept { take(other); }

  Form& operator=(const Form& other) {
    if (this != &other) {
      assign(other.view());
      copy_facts(other);
    }
    return *this;
  }

  Form& operator=(Form&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }

  ~Form() { release(); }

  [[nodiscard]] const char* data() const noexcept { return data_; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] std::string_view view() const noexcept { return {data_, size_}; }
  // The text from byte `from` (at most size()) on.
  [[nodiscard]] FormPart part_from(std::size_t from) const noexcept {
    assert(from <= size_);
    return {data_ + from, size_ - from};
  }
  [[nodiscard]] bool on_heap() const noexcept { return data_ != inline_text(); }

  // The text for writing in place, no further than size(); the facts are
  // forgotten, since the caller is about to change it.
  [[nodiscard]] char* writable_data() noexcept {
    cached_facts_ = 0;
    return data_;
  }

  // The eight bytes from `at` (at most size()), zero past the end of the
  // text.
  [[nodiscard]] std::uint64_t bytes_from(std::size_t at) const noexcept { return text::load_8(data_ + at); }

  friend bool operator==(const Form& form, std::string_view text) noexcept { return form.view() == text; }

  // Makes room for at least `capacity` bytes; throws std::bad_alloc when
  // memory runs out.
  void reserve(std::size_t capacity) {
    if (capacity > capacity_) grow(capacity);
  }

  // Replaces the text by `text`.
  void assign(std::string_view text) {
    size_ = 0;
    append(text);
  }

  void push_back(char byte) {
    if (size_ == capacity_) grow(size_ + 1);
    data_[size_++] = byte;
    changed();
  }

  void append(std::string_view text) {
    if (text.size() > capacity_ - size_) grow(size_ + text.size());
    if (!text.empty()) std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
    changed();
  }

  // Appends the low `count` bytes (at most 8) of `bytes`, held little-end
  // first. All eight are stored, which is one move instead of a call, and
  // the bytes past the new end are then zeroed again.
  void append_word(std::uint64_t bytes, std::size_t count) {
    if (capacity_ - size_ < count) grow(size_ + count);
    text::store_bytes(data_ + size_, bytes, 8);
    size_ += count;
    changed();
  }

  // Room for `count` more bytes straight after the text, to be written
  // through the pointer returned and then taken with commit(): a stage
  // that writes many small pieces checks the room once, not per piece.
  [[nodiscard]] char* prepare(std::size_t count) {
    if (capacity_ - size_ < count) grow(size_ + count);
    return data_ + size_;
  }

  // Takes the first `count` bytes written after the text since prepare().
  void commit(std::size_t count) noexcept {
    size_ += count;
    changed();
  }

  // Replaces the text of a form that holds none by the `size` bytes (at
  // most 16) held little-end first in `low` and `high`, which are zero
  // past `size`, and caches its three facts: two stores for the text and
  // one for the padding after it, where filling it piece by piece would
  // zero the padding and forget the facts at each step.
  void assign_16(std::uint64_t low, std::uint64_t high, std::size_t size, bool ascii, std::size_t chars,
                 bool symbols) noexcept {
    static_assert(InlineCapacity >= 16);
    put_16(low, high, size);
    cached_ascii_ = ascii;
    cached_chars_ = chars;
    cached_symbols_ = symbols;
    cached_facts_ = KnownAscii | KnownChars | KnownSymbols;
  }

  // Replaces the text by `text`, as assign does, with no call to memcpy
  // for a text of up to 16 bytes: the fast path's spellings and rewrites.
  // Every buffer holds those sixteen, the inline one and any larger one.
  void assign_short(std::string_view text) {
    static_assert(InlineCapacity >= 16);
    if (text.size() > 16) {
      assign(text);
      return;
    }
    const Bytes16 bytes = load_up_to_16(text.data(), text.size());
    put_16(bytes.low, bytes.high, text.size());
    cached_facts_ = 0;
  }

  // Cuts the form to its first `size` bytes.
  void truncate(std::size_t size) noexcept {
    if (size < size_) {
      size_ = size;
      changed();
    }
  }

  // Replaces the form by `part`, which must lie inside it: the affix
  // stages hand back such views, and keeping one needs no allocation.
  // Lying inside it, even an empty part points into the buffer, so the one
  // test is whether it starts later: moving no bytes from there is no
  // fault, and a second test would be one more branch on every word.
  void keep_only(std::string_view part) noexcept {
    const std::size_t offset = static_cast<std::size_t>(part.data() - data_);
    if (offset != 0) std::memmove(data_, part.data(), part.size());
    size_ = part.size();
    changed();
  }

  // The facts. Each is worked out from the bytes when it is not yet known.
  [[nodiscard]] bool is_ascii() const noexcept {
    if ((cached_facts_ & KnownAscii) == 0) cache_ascii(scan_ascii());
    return cached_ascii_;
  }
  // Characters (Unicode scalar values), for valid UTF-8.
  [[nodiscard]] std::size_t chars() const noexcept {
    if ((cached_facts_ & KnownChars) == 0) cache_chars(scan_chars());
    return cached_chars_;
  }
  // Whether some byte is an ASCII symbol (text::is_symbol).
  [[nodiscard]] bool has_symbols() const noexcept {
    if ((cached_facts_ & KnownSymbols) == 0) cache_symbols(scan_symbols());
    return cached_symbols_;
  }
  // text::hash_word of the text.
  [[nodiscard]] std::uint64_t hash() const noexcept {
    if ((cached_facts_ & KnownHash) == 0) cache_hash(padded_hash());
    return cached_hash_;
  }

  [[nodiscard]] bool has_cached_ascii() const noexcept { return (cached_facts_ & KnownAscii) != 0; }
  [[nodiscard]] bool has_cached_chars() const noexcept { return (cached_facts_ & KnownChars) != 0; }
  [[nodiscard]] bool has_cached_symbols() const noexcept { return (cached_facts_ & KnownSymbols) != 0; }
  [[nodiscard]] bool has_cached_hash() const noexcept { return (cached_facts_ & KnownHash) != 0; }

  // Caches a fact the caller has worked out about the current text, so
  // that no stage after it scans for it again. It must be true: nothing
  // checks it but facts_hold, in the builds that ask for it.
  void cache_ascii(bool ascii) const noexcept {
    cached_ascii_ = ascii;
    cached_facts_ |= KnownAscii;
  }
  void cache_chars(std::size_t chars) const noexcept {
    cached_chars_ = chars;
    cached_facts_ |= KnownChars;
  }
  void cache_symbols(bool symbols) const noexcept {
    cached_symbols_ = symbols;
    cached_facts_ |= KnownSymbols;
  }
  void cache_hash(std::uint64_t hash) const noexcept {
    cached_hash_ = hash;
    cached_facts_ |= KnownHash;
  }

  // Whether every known fact equals its recomputation from the bytes, and
  // the padding is zero: the check behind the stage-boundary assertions.
  [[nodiscard]] bool facts_hold() const noexcept {
    if (text::load_8(data_ - Padding) != 0 || text::load_8(data_ + size_) != 0) return false;
    if (has_cached_ascii() && cached_ascii_ != scan_ascii()) return false;
    if (has_cached_chars() && cached_chars_ != scan_chars()) return false;
    if (has_cached_symbols() && cached_symbols_ != scan_symbols()) return false;
    if (has_cached_hash() && cached_hash_ != text::hash_word(view())) return false;
    return true;
  }

 private:
  enum : std::uint8_t { KnownAscii = 1, KnownChars = 2, KnownSymbols = 4, KnownHash = 8 };

  // After every change of the text: the bytes past its end are zeroed
  // (one store), and the facts are forgotten.
  void changed() noexcept {
    text::store_bytes(data_ + size_, 0, Padding);
    cached_facts_ = 0;
  }

  // The text becomes the `size` bytes (at most 16, in a buffer of at
  // least 16) held little-end first in `low` and `high`, zero past `size`.
  void put_16(std::uint64_t low, std::uint64_t high, std::size_t size) noexcept {
    text::store_bytes(data_, low, 8);
    text::store_bytes(data_ + 8, high, 8);
    text::store_bytes(data_ + 16, 0, Padding);
    size_ = size;
  }

  void clear_padding() noexcept {
    text::store_bytes(inline_, 0, Padding);
    text::store_bytes(inline_text(), 0, Padding);
  }

  void copy_facts(const Form& other) noexcept {
    cached_facts_ = other.cached_facts_;
    cached_ascii_ = other.cached_ascii_;
    cached_symbols_ = other.cached_symbols_;
    cached_chars_ = other.cached_chars_;
    cached_hash_ = other.cached_hash_;
  }

  [[nodiscard]] bool scan_ascii() const noexcept {
    std::uint64_t high = 0;
    for (std::size_t at = 0; at < size_; at += 8) high |= text::non_ascii(bytes_from(at));
    return high == 0;
  }

  [[nodiscard]] std::size_t scan_chars() const noexcept {
    // Bytes less continuation bytes; the zeros past the end are none.
    std::size_t continuations = 0;
    for (std::size_t at = 0; at < size_; at += 8) continuations += text::continuations_in(bytes_from(at));
    return size_ - continuations;
  }

  [[nodiscard]] bool scan_symbols() const noexcept {
    std::uint64_t found = 0;
    for (std::size_t at = 0; at < size_; at += 8) found |= text::symbols_in(bytes_from(at));
    return found != 0;
  }

  // hash_word with no branch for the head: past the end it reads zeros.
  [[nodiscard]] std::uint64_t padded_hash() const noexcept {
    const bool long_word = size_ > 8;
    const std::uint64_t tail = bytes_from(long_word ? size_ - 8 : 0) & (std::uint64_t{0} - long_word);
    return text::mix_word_hash(bytes_from(0), tail, size_);
  }

  [[nodiscard]] char* inline_text() noexcept { return inline_ + Padding; }
  [[nodiscard]] const char* inline_text() const noexcept { return inline_ + Padding; }

  void grow(std::size_t needed) {
    std::size_t capacity = capacity_ * 2;
    if (capacity < needed) capacity = needed;
    char* block = new char[Padding + capacity + Padding];
    text::store_bytes(block, 0, Padding);
    char* text = block + Padding;
    if (size_ != 0) std::memcpy(text, data_, size_);
    text::store_bytes(text + size_, 0, Padding);
    release();
    data_ = text;
    capacity_ = capacity;
  }

  void release() noexcept {
    if (on_heap()) delete[](data_ - Padding);
    data_ = inline_text();
    capacity_ = InlineCapacity;
  }

  // Moves `other`'s text and facts here; `this` holds no heap buffer on
  // entry, and `other` is left empty.
  void take(Form& other) noexcept {
    if (other.on_heap()) {
      data_ = other.data_;
      capacity_ = other.capacity_;
      other.data_ = other.inline_text();
      other.capacity_ = InlineCapacity;
      clear_padding();
    } else {
      // The whole buffer, a fixed number of bytes, padding included: a few
      // vector moves with no branch on the length, unlike a call to memcpy
      // of `size_` bytes.
      std::memcpy(inline_, other.inline_, sizeof inline_);
      data_ = inline_text();
      capacity_ = InlineCapacity;
    }
    size_ = std::exchange(other.size_, 0);
    copy_facts(other);
    other.changed();
  }

  char* data_ = inline_text();
  std::size_t size_ = 0;
  std::size_t capacity_ = InlineCapacity;
  mutable std::uint64_t cached_hash_ = 0;
  mutable std::size_t cached_chars_ = 0;
  // Eight-byte aligned, as the text in it is then too: whole-word loads
  // of it split no cache line, and the interpreter copies a result from
  // it a word at a time.
  alignas(TextAlignment) char inline_[Padding + InlineCapacity + Padding];
  mutable std::uint8_t cached_facts_ = 0;
  mutable bool cached_ascii_ = false;
  mutable bool cached_symbols_ = false;
};

// The text's alignment: inline, the buffer's own and a padding of whole
// words before the text; on the heap, what operator new gives, the same
// padding first. The aligned word that holds a byte of the text then
// starts no earlier than the text, and with the word before it and the
// one after it stays inside the buffer.
static_assert(Form::Padding % Form::TextAlignment == 0 && Form::Padding >= Form::TextAlignment);
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= Form::TextAlignment);

}  // namespace korvel::text
