#include "platform/foundation/data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace talvenor::platform {
namespace {

// A malloc'd block of `size` bytes counting up from `first`, handed over
// with a deallocator that counts its calls.
struct HandedBlock {
  std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::shared_ptr<std::atomic<int>> frees = std::make_shared<std::atomic<int>>(0);

  HandedBlock(std::size_t blockSize, std::uint8_t first) : size(blockSize) {
    bytes = static_cast<std::uint8_t*>(std::malloc(size));
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  }
  Data handOver() const {
    auto counter = frees;
    return Data::withBytesNoCopy(std::span(bytes, size), std::shared_ptr<void>(bytes, [counter](void* block) {
                                   ++*counter;
                                   std::free(block);
                                 }));
  }
};

// Bytes another object keeps, viewed by Data that keep that object alive.
struct ViewedBytes {
  std::shared_ptr<const std::vector<std::uint8_t>> owner;
  std::weak_ptr<const std::vector<std::uint8_t>> watch;

  explicit ViewedBytes(std::vector<std::uint8_t> bytes)
      : owner(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))), watch(owner) {}
  Data view() const { return Data::viewingBytes(*owner, owner); }
};

TEST(DataTest, OwnedBytesWorkAsAVector) {
  Data bytes{1, 2, 3};
  bytes.push_back(4);
  bytes.insert(bytes.begin(), 0);
  bytes.insert(bytes.end(), {5, 6});
  EXPECT_EQ(bytes, (Data{0, 1, 2, 3, 4, 5, 6}));
  bytes.erase(bytes.begin() + 1, bytes.begin() + 3);
  EXPECT_EQ(bytes, (Data{0, 3, 4, 5, 6}));
  bytes.resize(2);
  bytes.resize(4, 9);
  EXPECT_EQ(bytes, (Data{0, 3, 9, 9}));
  EXPECT_EQ(Data(3, 7), (Data{7, 7, 7}));
  EXPECT_EQ(Data(std::vector<std::uint8_t>{1, 2}), (Data{1, 2}));
  const char text[] = "ab";
  EXPECT_EQ(Data(text, text + 2), (Data{'a', 'b'}));
  EXPECT_LT((Data{1, 2}), (Data{1, 3}));
  EXPECT_LT((Data{1}), (Data{1, 0}));
  EXPECT_FALSE(bytes.holdsBlock());

  Data copy = bytes;
  copy[0] = 42;
  EXPECT_EQ(bytes[0], 0);  // copies are independent
  Data moved = std::move(copy);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from Data is empty
  EXPECT_EQ(moved, (Data{42, 3, 9, 9}));
}

// A block handed over is read and written where it lies, copies copy it,
// and it is freed once, with its own deallocator, when its Data goes or
// moves its bytes into a vector to change their size.
TEST(DataTest, ABlockHandedOverIsWrittenInPlaceAndFreedOnceByItsDeallocator) {
  HandedBlock block(100, 10);
  {
    Data data = block.handOver();
    EXPECT_TRUE(data.holdsBlock());
    EXPECT_EQ(data.size(), 100u);
    EXPECT_EQ(data.data(), block.bytes);  // no copy, even through mutable access
    data[0] = 99;
    EXPECT_EQ(block.bytes[0], 99);

    Data copy = data;
    EXPECT_FALSE(copy.holdsBlock());
    EXPECT_NE(copy.data(), block.bytes);
    copy[1] = 77;
    EXPECT_EQ(block.bytes[1], 11);
    EXPECT_EQ(copy[0], 99);

    Data moved = std::move(data);
    EXPECT_EQ(moved.data(), block.bytes);
    EXPECT_EQ(*block.frees, 0);
  }
  EXPECT_EQ(*block.frees, 1);

  HandedBlock grown(3, 1);
  Data data = grown.handOver();
  data.push_back(4);
  EXPECT_EQ(*grown.frees, 1);  // moved into a vector of its own and freed at once
  EXPECT_FALSE(data.holdsBlock());
  EXPECT_EQ(data, (Data{1, 2, 3, 4}));
}

// Viewed bytes are shared by copies and never written: the first mutable
// access or change copies them, and the owner goes with the last view.
TEST(DataTest, ViewedBytesAreSharedByCopiesAndCopiedBeforeAnyWrite) {
  ViewedBytes source({1, 2, 3, 4});
  Data first = source.view();
  Data second = first;
  const Data& readOnly = second;
  EXPECT_EQ(readOnly.data(), source.owner->data());
  EXPECT_EQ(std::as_const(first).data(), source.owner->data());
  EXPECT_EQ(first, (Data{1, 2, 3, 4}));
  const std::span<const std::uint8_t> view = readOnly;
  EXPECT_EQ(view.data(), source.owner->data());

  first[0] = 9;  // mutable access copies first
  EXPECT_FALSE(first.holdsBlock());
  EXPECT_EQ(first, (Data{9, 2, 3, 4}));
  EXPECT_EQ(*source.owner, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(second, (Data{1, 2, 3, 4}));

  Data third = second;
  third.erase(third.cbegin() + 1);  // a position in the view survives the copy
  EXPECT_EQ(third, (Data{1, 3, 4}));
  third.insert(third.cbegin() + 1, std::size_t{2}, 5);
  EXPECT_EQ(third, (Data{1, 5, 5, 3, 4}));

  source.owner.reset();
  EXPECT_FALSE(source.watch.expired());  // `second` still views it
  second.clear();
  EXPECT_TRUE(source.watch.expired());
  EXPECT_TRUE(second.empty());
}

// Copies of one view released on several threads release the owner once.
TEST(DataTest, CopiesOfAViewGoOnAnyThread) {
  ViewedBytes source(std::vector<std::uint8_t>(1000, 5));
  std::vector<Data> copies(8, source.view());
  source.owner.reset();
  std::vector<std::thread> threads;
  std::atomic<std::size_t> bytesRead{0};
  for (Data& copy : copies) {
    threads.emplace_back([&bytesRead, mine = std::move(copy)]() mutable {
      bytesRead += std::as_const(mine).size();
      Data gone = std::move(mine);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(bytesRead, 8000u);
  EXPECT_TRUE(source.watch.expired());
}

}  // namespace
}  // namespace talvenor::platform
