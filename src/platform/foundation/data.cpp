/*
 * Holds bytes either in an owned vector or as a span into a block kept alive by a shared owner,
 * and owner_ decides which: while it is set, shared_ is the bytes and owned_ is not read. Copies
 * share a read-only block but copy every other kind. Any mutable access to a read-only block, and
 * any change of size, first moves the bytes into owned_ through own(), which drops the block.
 */
#include "platform/foundation/data.h"

#include <algorithm>

namespace talvenor::platform {

Data Data::withBytesNoCopy(std::span<value_type> bytes, std::shared_ptr<void> owner) {
  Data data = viewingBytes(bytes, std::move(owner));
  data.writable_ = true;
  return data;
}

Data Data::viewingBytes(std::span<const value_type> bytes, std::shared_ptr<const void> owner) {
  Data data;
  data.shared_ = bytes;
  data.owner_ = std::move(owner);
  return data;
}

Data::Data(const Data& other) {
  // Only a viewed block is shared; a handed-over block is this Data's alone, so its copy gets
  // bytes of its own.
  if (other.owner_ && !other.writable_) {
    shared_ = other.shared_;
    owner_ = other.owner_;
  } else {
    owned_.assign(other.cbegin(), other.cend());
  }
}

Data& Data::operator=(const Data& other) {
  if (this != &other) {
    Data copy(other);
    swap(copy);
  }
  return *this;
}

Data::Data(Data&& other) noexcept
    : owned_(std::move(other.owned_)),
      shared_(std::exchange(other.shared_, {})),
      owner_(std::move(other.owner_)),
      writable_(std::exchange(other.writable_, false)) {
  // The moved-from vector is cleared, so the source is left empty, owned and with no block.
  other.owned_.clear();
}

Data& Data::operator=(Data&& other) noexcept {
  if (this != &other) {
    owned_ = std::move(other.owned_);
    other.owned_.clear();
    shared_ = std::exchange(other.shared_, {});
    owner_ = std::move(other.owner_);
    writable_ = std::exchange(other.writable_, false);
  }
  return *this;
}

Data::value_type* Data::data() {
  // A block handed over is this Data's alone (copies copy it).
  if (owner_ && writable_) return const_cast<value_type*>(shared_.data());
  return own().data();
}

std::vector<Data::value_type>& Data::own() {
  if (owner_) {
    // Even a writable block is copied and then released, so changes of size never act on memory
    // this Data did not allocate.
    owned_.assign(shared_.begin(), shared_.end());
    dropBlock();
  }
  return owned_;
}

void Data::dropBlock() {
  shared_ = {};
  owner_.reset();
  writable_ = false;
}

void Data::clear() {
  dropBlock();
  owned_.clear();
}

void Data::assign(size_type count, value_type value) {
  dropBlock();
  owned_.assign(count, value);
}

Data::iterator Data::insert(const_iterator position, size_type count, value_type value) {
  // The offset is taken before own(), which may move the bytes and leave position pointing into
  // the released block.
  const auto offset = position - cbegin();
  std::vector<value_type>& bytes = own();
  return bytes.data() + (bytes.insert(bytes.begin() + offset, count, value) - bytes.begin());
}

Data::iterator Data::erase(const_iterator first, const_iterator last) {
  const auto from = first - cbegin();
  const auto to = last - cbegin();
  std::vector<value_type>& bytes = own();
  return bytes.data() + (bytes.erase(bytes.begin() + from, bytes.begin() + to) - bytes.begin());
}

void Data::swap(Data& other) noexcept {
  owned_.swap(other.owned_);
  std::swap(shared_, other.shared_);
  owner_.swap(other.owner_);
  std::swap(writable_, other.writable_);
}

std::strong_ordering operator<=>(const Data& left, const Data& right) {
  return std::lexicographical_compare_three_way(left.begin(), left.end(), right.begin(), right.end());
}

}  // namespace talvenor::platform
