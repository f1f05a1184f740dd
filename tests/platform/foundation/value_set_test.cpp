// The platform set: distinct elements by value equality, its description
// and equality regardless of order.
#include "platform/foundation/value_set.h"

#include <gtest/gtest.h>

namespace talvenor::platform {
namespace {

TEST(SetTest, KeepsEachEqualValueOnce) {
  auto set = Set::make({Value("a"), Value(1), Value(1.0), Value("a"), Value(), Value::null()});
  EXPECT_EQ(set->count(), 3u);
  EXPECT_TRUE(set->containsObject(Value(1LL)));
  EXPECT_TRUE(set->containsObject(Value::null()));
  EXPECT_FALSE(set->containsObject(Value("b")));
}

TEST(SetTest, DescribesAndComparesWithoutOrder) {
  auto set = Set::make({Value("x y"), Value(2)});
  EXPECT_EQ(set->description(), "{(\n    \"x y\",\n    2\n)}");
  EXPECT_EQ(Set::make({})->description(), "{(\n)}");
  EXPECT_TRUE(set->isEqual(*Set::make({Value(2), Value("x y")})));
  EXPECT_FALSE(set->isEqual(*Set::make({Value(2)})));
  EXPECT_EQ(Value(set), Value(Set::make({Value(2), Value("x y")})));
}

}  // namespace
}  // namespace talvenor::platform
