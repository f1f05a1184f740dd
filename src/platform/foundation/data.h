// Data: the platform's byte block, used like a std::vector<std::uint8_t>.
//
// Usually a Data owns its bytes. It can also take over a block it did not
// allocate, without a copy: the bytes are read where they lie, and the
// block's owner is released when the last Data sharing the block goes.
// That is how a large block made by a library (a serializer's output
// buffer, a value inside a parsed document) becomes data without a copy.
//  - withBytesNoCopy: a writable block handed over, with its deallocator
//    (the deleter of the owner). The Data then holds it as its own bytes:
//    writes through data(), begin() or operator[] go into the block, and
//    a copy of the Data copies the bytes.
//  - viewingBytes: bytes that stay another object's (the owner), only
//    read. Copies of the Data share them; the first mutable access copies
//    them into bytes of the Data's own.
// Changes of size (push_back, insert, resize...) move the bytes into a
// vector of the Data's own first.
//
// Thread safety: a value type. A Data may be read from any number of
// threads at once; changing one needs external synchronization. Copies
// that view one block are independent: the block is never written, and
// its owner is released once, by whichever copy goes last.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace talvenor::platform {

class Data final {
 public:
  using value_type = std::uint8_t;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = value_type&;
  using const_reference = const value_type&;
  using pointer = value_type*;
  using const_pointer = const value_type*;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  Data() = default;
  explicit Data(size_type count) : owned_(count) {}
  Data(size_type count, value_type value) : owned_(count, value) {}
  template <std::input_iterator Iterator>
  Data(Iterator first, Iterator last) : owned_(first, last) {}
  Data(std::initializer_list<value_type> bytes) : owned_(bytes) {}
  Data(std::vector<value_type> bytes) : owned_(std::move(bytes)) {}

  // Takes over `bytes`, a writable block that `owner` frees: a shared_ptr
  // holding the block with its deallocator as the deleter, e.g.
  // std::shared_ptr<void>(block, std::free). REQUIRES: owner != nullptr,
  // and nothing else writes or frees the block.
  static Data withBytesNoCopy(std::span<value_type> bytes, std::shared_ptr<void> owner);
  // Reads `bytes` where they lie; they stay valid while `owner` lives and
  // are never written. REQUIRES: owner != nullptr.
  static Data viewingBytes(std::span<const value_type> bytes, std::shared_ptr<const void> owner);

  Data(const Data& other);
  Data(Data&& other) noexcept;
  Data& operator=(const Data& other);
  Data& operator=(Data&& other) noexcept;
  ~Data() = default;

  // True while the bytes are a block taken over without a copy.
  bool holdsBlock() const { return owner_ != nullptr; }

  size_type size() const { return owner_ ? shared_.size() : owned_.size(); }
  bool empty() const { return size() == 0; }
  const value_type* data() const { return owner_ ? shared_.data() : owned_.data(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const value_type& operator[](size_type index) const { return data()[index]; }
  const value_type& front() const { return data()[0]; }
  const value_type& back() const { return data()[size() - 1]; }
  operator std::span<const value_type>() const { return {data(), size()}; }

  // Mutable access: viewed bytes are copied into bytes of this Data's own
  // first.
  value_type* data();
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  value_type& operator[](size_type index) { return data()[index]; }
  value_type& front() { return data()[0]; }
  value_type& back() { return data()[size() - 1]; }

  size_type capacity() const { return owner_ ? shared_.size() : owned_.capacity(); }
  void reserve(size_type count) { own().reserve(count); }
  void shrink_to_fit() { own().shrink_to_fit(); }
  void clear();
  void resize(size_type count) { own().resize(count); }
  void resize(size_type count, value_type value) { own().resize(count, value); }
  void push_back(value_type value) { own().push_back(value); }
  void pop_back() { own().pop_back(); }
  void assign(size_type count, value_type value);
  template <std::input_iterator Iterator>
  void assign(Iterator first, Iterator last) {
    dropBlock();
    owned_.assign(first, last);
  }

  iterator insert(const_iterator position, value_type value) { return insert(position, size_type{1}, value); }
  iterator insert(const_iterator position, size_type count, value_type value);
  template <std::input_iterator Iterator>
  iterator insert(const_iterator position, Iterator first, Iterator last) {
    const auto offset = position - cbegin();
    std::vector<value_type>& bytes = own();
    return bytes.data() + (bytes.insert(bytes.begin() + offset, first, last) - bytes.begin());
  }
  iterator insert(const_iterator position, std::initializer_list<value_type> values) {
    return insert(position, values.begin(), values.end());
  }
  iterator erase(const_iterator position) { return erase(position, position + 1); }
  iterator erase(const_iterator first, const_iterator last);

  void swap(Data& other) noexcept;
  friend void swap(Data& left, Data& right) noexcept { left.swap(right); }

  friend bool operator==(const Data& left, const Data& right) {
    return left.size() == right.size() && (left.empty() || std::memcmp(left.data(), right.data(), left.size()) == 0);
  }
  friend std::strong_ordering operator<=>(const Data& left, const Data& right);

 private:
  // The bytes as a vector of this Data's own, copying a shared block first.
  std::vector<value_type>& own();
  void dropBlock();

  std::vector<value_type> owned_;        // the bytes, unless a block is shared
  std::span<const value_type> shared_;   // the block, while owner_ is set
  std::shared_ptr<const void> owner_;    // keeps the block alive
  bool writable_ = false;                // the block was handed over: this Data's alone
};

}  // namespace talvenor::platform
