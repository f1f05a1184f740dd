/*
 * Tests a notification center that calls observers synchronously when a name is posted. Observers
 * can match on name, sender, both or neither. The tests also cover tokens that remove their
 * observer on reset, destruction or move, removal by observer, name and sender, changes made
 * during a post, and use from several threads. Each fixture test gets a fresh center, and record()
 * appends "tag:name" to a shared log so a test can compare the whole delivery order.
 */
#include "platform/foundation/notification_center.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace talvenor::platform {
namespace {

class Sender final : public Object {
 public:
  std::string className() const override { return "Sender"; }
};

class NotificationCenterTest : public ::testing::Test {
 protected:
  std::shared_ptr<NotificationCenter> center = NotificationCenter::make();
  std::vector<std::string> log;
  NotificationCenter::Callback record(std::string tag) {
    // The tag is captured by value. For example, record("name") seeing a "Ping" post logs
    // "name:Ping".
    return [this, tag](const Notification& n) { log.push_back(tag + ":" + n.name); };
  }
};

TEST_F(NotificationCenterTest, FiltersByNameAndSender) {
  auto a = std::make_shared<Sender>();
  auto b = std::make_shared<Sender>();
  auto byName = center->addObserver("Ping", nullptr, record("name"));
  // An empty name matches any name, so this observer sees both "Ping" and "Pong" when they are
  // posted with a as the object.
  auto bySender = center->addObserver("", NotificationCenter::senderOf(a), record("sender"));
  auto byBoth = center->addObserver("Ping", NotificationCenter::senderOf(b), record("both"));
  auto everything = center->addObserver("", nullptr, record("all"));

  struct Case {
    const char* name;
    Value object;
    std::vector<std::string> expected;
  };
  // Entries follow registration order. For "Ping" from b: byName matches, bySender is skipped
  // because its sender is a, byBoth matches, and everything matches. A string object is not an
  // Object, so no sender filter matches it.
  const Case cases[] = {
      {"Ping", Value(), {"name:Ping", "all:Ping"}},
      {"Ping", Value(a), {"name:Ping", "sender:Ping", "all:Ping"}},
      {"Ping", Value(b), {"name:Ping", "both:Ping", "all:Ping"}},
      {"Pong", Value(a), {"sender:Pong", "all:Pong"}},
      {"Pong", Value("text object"), {"all:Pong"}},
  };
  for (const Case& c : cases) {
    log.clear();
    center->postNotificationName(c.name, c.object);
    EXPECT_EQ(log, c.expected) << c.name << " " << c.object.description();
  }
}

TEST_F(NotificationCenterTest, DeliversObjectAndUserInfoSynchronously) {
  auto sender = std::make_shared<Sender>();
  Notification seen;
  auto token = center->addObserver("LoginSuccess", nullptr, [&](const Notification& n) { seen = n; });
  center->postNotificationName("LoginSuccess", Value(sender), Dictionary::make({{"username", Value("amy")}}));
  EXPECT_EQ(seen.name, "LoginSuccess");
  EXPECT_EQ(seen.object.asObject(), sender);
  // The sender is the raw pointer of the object that was posted.
  EXPECT_EQ(seen.sender, sender.get());
  EXPECT_EQ(seen.userInfo->stringForKey("username"), "amy");

  int raw = 0;
  // Posting with only a raw sender leaves the object absent and userInfo null.
  center->postNotificationFromSender("LoginSuccess", &raw);
  EXPECT_EQ(seen.sender, &raw);
  EXPECT_TRUE(seen.object.isAbsent());
  EXPECT_EQ(seen.userInfo, nullptr);
}

// The scoped token removes its observer when it leaves the block. The moved-from token goes
// inactive, and resetting twice is harmless. So "N" is logged exactly once per registration.
TEST_F(NotificationCenterTest, TokensRemoveWhenResetOrDestroyed) {
  {
    auto scoped = center->addObserver("N", nullptr, record("scoped"));
    center->postNotificationName("N");
  }
  auto token = center->addObserver("N", nullptr, record("token"));
  auto moved = std::move(token);
  EXPECT_FALSE(token.active());
  center->postNotificationName("N");
  moved.reset();
  moved.reset();
  center->postNotificationName("N");
  EXPECT_EQ(log, (std::vector<std::string>{"scoped:N", "token:N"}));
}

TEST_F(NotificationCenterTest, ObserverRemovalByObserverNameAndSender) {
  int observer = 0;
  int other = 0;
  auto sender = std::make_shared<Sender>();
  // Registrations keyed by an observer pointer return no token that is kept; they are removed by
  // removeObserver.
  center->addObserver(&observer, "A", nullptr, record("A"));
  center->addObserver(&observer, "B", nullptr, record("B"));
  center->addObserver(&observer, "B", NotificationCenter::senderOf(sender), record("B-sender"));
  center->addObserver(&other, "A", nullptr, record("other"));

  // Only the registration that matches observer, "B" and sender is removed. The plain "B"
  // registration still fires.
  center->removeObserver(&observer, "B", NotificationCenter::senderOf(sender));
  center->postNotificationName("B", Value(sender));
  EXPECT_EQ(log, (std::vector<std::string>{"B:B"}));

  log.clear();
  center->removeObserver(&observer);
  center->postNotificationName("A");
  center->postNotificationName("B");
  EXPECT_EQ(log, (std::vector<std::string>{"other:A"}));
}

// An observer removed during a post is not called later in that same post. Here second never runs,
// and self runs only once.
TEST_F(NotificationCenterTest, ObserversMayRemoveThemselvesAndOthersWhilePosting) {
  NotificationToken second;
  NotificationToken self;
  auto first = center->addObserver("N", nullptr, [&](const Notification&) {
    log.push_back("first");
    second.reset();  // removes a later observer of this same post
  });
  self = center->addObserver("N", nullptr, [&](const Notification&) {
    log.push_back("self");
    self.reset();
  });
  second = center->addObserver("N", nullptr, [&](const Notification&) { log.push_back("second"); });
  center->postNotificationName("N");
  center->postNotificationName("N");
  EXPECT_EQ(log, (std::vector<std::string>{"first", "self", "first"}));
}

// An observer added during a post first fires on the next post. The nested post runs inside
// adder's callback, so "nested:Nested" is logged before "added:N".
TEST_F(NotificationCenterTest, ObserversAddedOrPostingDuringAPost) {
  NotificationToken added;
  auto adder = center->addObserver("N", nullptr, [&](const Notification&) {
    log.push_back("adder");
    if (!added.active()) added = center->addObserver("N", nullptr, record("added"));
    center->postNotificationName("Nested");
  });
  auto nested = center->addObserver("Nested", nullptr, record("nested"));
  center->postNotificationName("N");
  EXPECT_EQ(log, (std::vector<std::string>{"adder", "nested:Nested"}));
  log.clear();
  center->postNotificationName("N");
  EXPECT_EQ(log, (std::vector<std::string>{"adder", "nested:Nested", "added:N"}));
}

// Resetting a token after its center is gone must still mark the token inactive.
TEST_F(NotificationCenterTest, TokenOutlivingItsCentreIsHarmless) {
  auto token = center->addObserver("N", nullptr, record("x"));
  center.reset();
  token.reset();
  EXPECT_FALSE(token.active());
}

// Each thread's token outlives its own post, so each of the 4×200 posts reaches at least one
// observer. Observers from other threads may add more calls, hence the at-least-800 check.
TEST(NotificationCenterThreadsTest, RegistrationAndPostingFromManyThreads) {
  auto center = NotificationCenter::make();
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto token = center->addObserver("T", nullptr, [&](const Notification&) { ++calls; });
        center->postNotificationName("T");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GE(calls.load(), 800);
  // defaultCenter() returns the same instance on each call.
  EXPECT_EQ(NotificationCenter::defaultCenter(), NotificationCenter::defaultCenter());
}

}  // namespace
}  // namespace talvenor::platform
