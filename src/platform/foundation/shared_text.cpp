#include "platform/foundation/shared_text.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace talvenor::platform {

namespace {

// Blocks start small, so that a short document costs little, and double up
// to a size where one more block is cheap beside filling it.
constexpr std::size_t kSmallestBlock = 4096;
constexpr std::size_t kLargestBlock = 1 << 20;

}  // namespace

SharedTextStore::SharedTextStore(std::size_t expectedBytes)
    : nextBlockSize_(std::clamp(expectedBytes, kSmallestBlock, kLargestBlock)) {}

const std::string& SharedTextStore::string(const Entry& entry) const {
  const std::lock_guard<std::mutex> lock(stringsLock_);
  auto& made = strings_[&entry];
  if (!made) made = std::make_unique<const std::string>(entry.view());
  return *made;
}

std::size_t SharedTextStore::entrySize(std::size_t length) {
  constexpr std::size_t kAlign = alignof(Entry);
  return (sizeof(Entry) + length + kAlign - 1) / kAlign * kAlign;
}

const SharedTextStore::Entry* SharedTextStore::add(std::string_view text) {
  const std::size_t size = entrySize(text.size());
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < size) {
    const std::size_t blockSize = std::max(nextBlockSize_, size);
    blocks_.push_back(Block{std::make_unique_for_overwrite<std::byte[]>(blockSize), 0, blockSize});
    nextBlockSize_ = std::min(nextBlockSize_ * 2, kLargestBlock);
  }
  Block& block = blocks_.back();
  std::byte* at = block.bytes.get() + block.used;
  block.used += size;
  // The entries are trivially destructible: dropping the blocks ends them.
  auto* entry = new (at) Entry(static_cast<std::uint32_t>(text.size()));
  if (!text.empty()) std::memcpy(at + sizeof(Entry), text.data(), text.size());
  return entry;
}

}  // namespace talvenor::platform
