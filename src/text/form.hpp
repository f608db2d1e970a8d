// Form: the owned UTF-8 string that carries a word through the pipeline.
//
// Nearly every word a stemmer sees is short, so a Form keeps up to
// InlineCapacity bytes inside the object and touches the heap only for
// longer text. Stemming an ordinary word therefore allocates nothing,
// the returned form included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "text/bytes.hpp"

namespace korvel {

class Form {
 public:
  // Room for any word of up to 64 bytes at every stage: lower-casing grows
  // a word by at most half, the letter rules by at most two thirds.
  static constexpr std::size_t InlineCapacity = 112;
  // Bytes that every buffer has past its capacity, so that an eight-byte
  // store at the end of the text (append_word) needs room only for the
  // bytes it keeps: a form reserved for its final size never grows again.
  static constexpr std::size_t Slack = 8;

  Form() noexcept = default;
  explicit Form(std::string_view text) { append(text); }

  Form(const Form& other) { append(other.view()); }
  Form(Form&& other) noexcept { take(other); }

  Form& operator=(const Form& other) {
    if (this != &other) {
      size_ = 0;
      append(other.view());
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
  [[nodiscard]] char* data() noexcept { return data_; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] std::string_view view() const noexcept { return {data_, size_}; }
  [[nodiscard]] bool on_heap() const noexcept { return data_ != inline_; }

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
  }

  void append(std::string_view text) {
    if (text.size() > capacity_ - size_) grow(size_ + text.size());
    if (!text.empty()) std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
  }

  // Appends the low `count` bytes (at most 8) of `bytes`, held little-end
  // first. All eight are stored, which is one move instead of a call, and
  // the form is then cut to its new length.
  void append_word(std::uint64_t bytes, std::size_t count) {
    if (capacity_ - size_ < count) grow(size_ + count);
    text::store_bytes(data_ + size_, bytes, 8);
    size_ += count;
  }

  // Cuts the form to its first `size` bytes.
  void truncate(std::size_t size) noexcept {
    if (size < size_) size_ = size;
  }

  // Replaces the form by `part`, which must lie inside it: the affix
  // stages hand back such views, and keeping one needs no allocation.
  void keep_only(std::string_view part) noexcept {
    const std::size_t offset = static_cast<std::size_t>(part.data() - data_);
    if (offset != 0 && !part.empty()) std::memmove(data_, part.data(), part.size());
    size_ = part.size();
  }

 private:
  void grow(std::size_t needed) {
    std::size_t capacity = capacity_ * 2;
    if (capacity < needed) capacity = needed;
    char* heap = new char[capacity + Slack];
    if (size_ != 0) std::memcpy(heap, data_, size_);
    release();
    data_ = heap;
    capacity_ = capacity;
  }

  void release() noexcept {
    if (on_heap()) delete[] data_;
    data_ = inline_;
    capacity_ = InlineCapacity;
  }

  // Moves `other`'s text here; `this` holds no heap buffer on entry.
  void take(Form& other) noexcept {
    if (other.on_heap()) {
      data_ = other.data_;
      capacity_ = other.capacity_;
      other.data_ = other.inline_;
      other.capacity_ = InlineCapacity;
    } else {
      // The whole buffer, a fixed number of bytes: a few vector moves with
      // no branch on the length, unlike a call to memcpy of `size_` bytes.
      std::memcpy(inline_, other.inline_, InlineCapacity);
    }
    size_ = std::exchange(other.size_, 0);
  }

  char* data_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = InlineCapacity;
  char inline_[InlineCapacity + Slack];
};

}  // namespace korvel
