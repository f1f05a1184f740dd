/*
 * Tests MangerCache's shared-instance lifecycle and the Question record. No instance exists until
 * sampleMangerCacheWith makes one, and later calls return that same instance whatever id they
 * pass. clearMangerCache drops it so the next call builds a fresh, empty one. The list setters
 * keep the caller's objects rather than copies. Concurrent first calls must still agree on one
 * instance.
 */
#include "store/MangerCache.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "store/Question.h"
#include "store_fixture.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::Value;

// Each test begins with no cache, as the first check in the first test requires.
class MangerCacheTest : public testing::StoreTest {};

TEST_F(MangerCacheTest, AbsentUntilFirstMadeAndWritesThroughNothingAreLost) {
  EXPECT_EQ(MangerCache::getMangerCache(), nullptr);
  // A write through getMangerCache when nothing exists must be skipped, so the instance made next
  // still has no exam id.
  if (std::shared_ptr<MangerCache> absent = MangerCache::getMangerCache()) absent->setStr_examid("41");

  std::shared_ptr<MangerCache> cache = MangerCache::sampleMangerCacheWith("7");
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(MangerCache::getMangerCache(), cache);
  // Every field starts empty.
  EXPECT_EQ(cache->str_examid(), std::nullopt);
  EXPECT_EQ(cache->str_isonline(), std::nullopt);
  EXPECT_EQ(cache->mArr_answers(), nullptr);
  EXPECT_EQ(cache->mArr_Info(), nullptr);
  EXPECT_FALSE(cache->isBIg());
  EXPECT_EQ(cache->status(), 0);
  EXPECT_EQ(cache->percentage(), 0.0f);
}

// The later id is ignored and the first instance comes back with its state intact; an absent id
// does the same.
TEST_F(MangerCacheTest, LaterUserIdsGetTheSameInstanceUnchanged) {
  std::shared_ptr<MangerCache> first = MangerCache::sampleMangerCacheWith("7");
  first->setStr_examid("41");
  first->setStatus(2);
  std::shared_ptr<MangerCache> second = MangerCache::sampleMangerCacheWith("8");
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->str_examid(), "41");
  EXPECT_EQ(second->status(), 2);
  EXPECT_EQ(MangerCache::sampleMangerCacheWith(std::nullopt), first);
}

// Clearing drops the shared instance only: the test still holds the old pointer, but the next call
// builds a different, empty one.
TEST_F(MangerCacheTest, ClearingGivesAFreshEmptyInstance) {
  std::shared_ptr<MangerCache> first = MangerCache::sampleMangerCacheWith(std::nullopt);
  first->setStr_examid("41");
  MangerCache::clearMangerCache();
  EXPECT_EQ(MangerCache::getMangerCache(), nullptr);
  std::shared_ptr<MangerCache> fresh = MangerCache::sampleMangerCacheWith(std::nullopt);
  EXPECT_NE(fresh, first);
  EXPECT_EQ(fresh->str_examid(), std::nullopt);
}

// The cache stores the shared array and list themselves, so additions made after setting are seen
// through the cache.
TEST_F(MangerCacheTest, ListsAreHeldByReference) {
  std::shared_ptr<MangerCache> cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  platform::ArrayRef info = Array::make();
  cache->setMArr_Info(info);
  info->addObject(Value("added after setting"));
  EXPECT_EQ(cache->mArr_Info()->count(), 1u);

  auto answers = std::make_shared<QuestionList>();
  answers->reserve(1);
  cache->setMArr_answers(answers);
  auto record = std::make_shared<Question>();
  record->setStr_qid("10001");
  cache->mArr_answers()->push_back(record);
  // A later change to the record is seen through the cache.
  record->setStr_choooseAnswer("C");
  ASSERT_EQ(answers->size(), 1u);
  EXPECT_EQ(cache->mArr_answers()->front()->str_choooseAnswer(), "C");
  // Setting null empties the field again.
  cache->setMArr_answers(nullptr);
  EXPECT_EQ(cache->mArr_answers(), nullptr);
}

// Eight threads race to make the first instance. The vector is sized beforehand so each thread
// writes only its own slot, and all threads are joined before the results are read.
TEST_F(MangerCacheTest, FirstCallsFromManyThreadsMakeOneInstance) {
  std::vector<std::shared_ptr<MangerCache>> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = MangerCache::sampleMangerCacheWith(std::to_string(i)); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& cache : seen) EXPECT_EQ(cache, seen.front());
}

// The record only holds what it is given; which states follow which is the
// question screen's to decide and is tested there.
TEST(QuestionTest, FieldsStartAbsentHoldWhatIsSetAndCanBeUnset) {
  // Every field starts absent, each setter affects only its own field, and setting absent unsets
  // it.
  Question record;
  EXPECT_EQ(record.str_qid(), std::nullopt);
  EXPECT_EQ(record.str_status(), std::nullopt);
  EXPECT_EQ(record.str_fenshu(), std::nullopt);

  record.setStr_qid("10001");
  record.setStr_status("3");
  record.setStr_isright("0");
  record.setStr_choooseAnswer("C");
  EXPECT_EQ(record.str_qid(), "10001");
  EXPECT_EQ(record.str_status(), "3");
  EXPECT_EQ(record.str_isright(), "0");
  EXPECT_EQ(record.str_choooseAnswer(), "C");
  EXPECT_EQ(record.str_iscollect(), std::nullopt);  // fields are independent
  record.setStr_status(std::nullopt);
  EXPECT_EQ(record.str_status(), std::nullopt);
  EXPECT_EQ(record.str_qid(), "10001");
}

}  // namespace
}  // namespace talvenor
