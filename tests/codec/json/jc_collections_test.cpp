// The parsed collection classes: immutability and its exception texts,
// the array primitives and their range checks, copies, and the
// open-addressing dictionary under random inserts and removals.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "codec/json/jc_array.h"
#include "codec/json/jc_dictionary.h"
#include "codec/json/json_decoder.h"
#include "platform/foundation/error.h"
#include "value_printer.h"

namespace talvenor {
namespace {

using platform::Exception;
using platform::Value;

// One call that must throw a platform::Exception whose name and reason match these exactly.
struct RaiseCase {
  const char* name;
  std::function<void()> call;
  std::string_view exceptionName;
  std::string reason;
};

// Returning without a throw is a failure. Only platform::Exception is caught here, so any other
// exception leaves the test and gtest reports it as an error.
void expectRaises(const RaiseCase& c) {
  SCOPED_TRACE(c.name);
  try {
    c.call();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.name(), c.exceptionName);
    EXPECT_EQ(e.reason(), c.reason);
  }
}

// The instance picks the class name used in exception texts: the second instance's arrays report
// themselves as IZJCArray.
std::shared_ptr<JCArray> makeArray(std::vector<Value> v, bool isMutable,
                                   const JCInstance& instance = JCInstance::first()) {
  return JCArray::create(std::move(v), isMutable, instance);
}

// "k<i>", built by appending: GCC 12 misreads "k" + std::to_string(i) at -O2.
std::string numberedKey(int i) {
  std::string key = "k";
  key += std::to_string(i);
  return key;
}

// Each key is interned in one shared JCKeyPool and hashed with jcKeyHash. The pool goes to create
// with the entries so the dictionary can keep the key storage alive.
std::shared_ptr<JCDictionary> makeDictionary(std::vector<std::pair<std::string, Value>> entries, bool isMutable) {
  auto keys = std::make_shared<JCKeyPool>();
  std::vector<JCKeyedObject> keyed;
  for (auto& [k, v] : entries) keyed.emplace_back(keys->add(k), jcKeyHash(k), v);
  return JCDictionary::create(std::move(keyed), keys, isMutable);
}

TEST(JCCollectionsTest, MisuseRaisesWithTheCodecsTexts) {
  auto immutable = makeArray({Value(1), Value(2)}, false);
  auto mutableArray = makeArray({Value(1), Value(2)}, true);
  auto immutableDictionary = makeDictionary({{"a", Value(1)}}, false);
  auto mutableDictionary = makeDictionary({{"a", Value(1)}}, true);
  auto second = makeArray({Value(1)}, true, JCInstance::second());
  // The cases fix the order of checks. Inserting nil at 9 into an immutable array reports
  // mutation, not nil or range. In a mutable array the same call reports nil before range.
  // Insertion allows index == count, so its reported bound is count + 1 (3 for two elements). A
  // getObjects range of 1 + 2 is reported as index 3 against bounds 2.
  const RaiseCase cases[] = {
      {"array alloc", [] { JCArray::alloc(); }, platform::NSInvalidArgumentException,
       "*** - [JCArray allocWithZone:]: The JCArray class is private to JSONCodec and should not be used in this "
       "fashion."},
      {"dictionary alloc", [] { JCDictionary::alloc(JCInstance::second()); }, platform::NSInvalidArgumentException,
       "*** - [IZJCDictionary allocWithZone:]: The IZJCDictionary class is private to JSONCodec and should not be used "
       "in this fashion."},
      {"objectAtIndex past end", [&] { immutable->objectAtIndex(2); }, platform::NSRangeException,
       "*** -[JCArray objectAtIndex:]: index (2) beyond bounds (2)"},
      {"getObjects without output", [&] { immutable->getObjects(nullptr, 0, 1); }, platform::NSRangeException,
       "*** -[JCArray getObjects:range:]: pointer to objects array is NULL but range length is 1"},
      {"getObjects past end",
       [&] {
         // Room for three values, so only the range check can fail.
         Value out[3];
         immutable->getObjects(out, 1, 2);
       },
       platform::NSRangeException, "*** -[JCArray getObjects:range:]: index (3) beyond bounds (2)"},
      {"insert into immutable", [&] { immutable->insertObject(Value(3), 0); },
       platform::NSInternalInconsistencyException,
       "*** -[JCArray insertObject:atIndex:]: mutating method sent to immutable object"},
      {"immutability checked before nil", [&] { immutable->insertObject(Value(), 9); },
       platform::NSInternalInconsistencyException,
       "*** -[JCArray insertObject:atIndex:]: mutating method sent to immutable object"},
      {"remove from immutable", [&] { immutable->removeObjectAtIndex(0); }, platform::NSInternalInconsistencyException,
       "*** -[JCArray removeObjectAtIndex:]: mutating method sent to immutable object"},
      {"replace in immutable", [&] { immutable->replaceObjectAtIndex(0, Value(1)); },
       platform::NSInternalInconsistencyException,
       "*** -[JCArray replaceObjectAtIndex:withObject:]: mutating method sent to immutable object"},
      {"insert nil", [&] { mutableArray->insertObject(Value(), 9); }, platform::NSInvalidArgumentException,
       "*** -[JCArray insertObject:atIndex:]: attempt to insert nil"},
      {"insert past count + 1", [&] { mutableArray->insertObject(Value(3), 3); }, platform::NSRangeException,
       "*** -[JCArray insertObject:atIndex:]: index (3) beyond bounds (3)"},
      {"remove past end", [&] { mutableArray->removeObjectAtIndex(2); }, platform::NSRangeException,
       "*** -[JCArray removeObjectAtIndex:]: index (2) beyond bounds (2)"},
      {"replace with nil", [&] { mutableArray->replaceObjectAtIndex(0, Value()); },
       platform::NSInvalidArgumentException, "*** -[JCArray replaceObjectAtIndex:withObject:]: attempt to insert nil"},
      {"replace past end", [&] { mutableArray->replaceObjectAtIndex(5, Value(1)); }, platform::NSRangeException,
       "*** -[JCArray replaceObjectAtIndex:withObject:]: index (5) beyond bounds (2)"},
      {"second instance names its class", [&] { second->objectAtIndex(4); }, platform::NSRangeException,
       "*** -[IZJCArray objectAtIndex:]: index (4) beyond bounds (1)"},
      {"set in immutable dictionary", [&] { immutableDictionary->setObject(Value(1), "b"); },
       platform::NSInternalInconsistencyException,
       "*** -[JCDictionary setObject:forKey:]: mutating method sent to immutable object"},
      {"remove from immutable dictionary", [&] { immutableDictionary->removeObjectForKey("a"); },
       platform::NSInternalInconsistencyException,
       "*** -[JCDictionary removeObjectForKey:]: mutating method sent to immutable object"},
      {"set nil value", [&] { mutableDictionary->setObject(Value(), "k"); }, platform::NSInvalidArgumentException,
       "*** -[JCDictionary setObject:forKey:]: attempt to insert nil value (key: k)"},
  };
  for (const auto& c : cases) expectRaises(c);
}

TEST(JCCollectionsTest, ParsedCollectionsRaiseOnMutationUnlessMutable) {
  const std::string text = R"({"list":[1,2],"name":"x"})";
  Value parsed = JSONDecoder().objectWithUTF8String(text.data(), text.size());
  // Nested collections from objectWithUTF8String are immutable too.
  auto list = parsed.asDictionary()->objectForKey("list").asArray();
  // addObject goes through insertObject:atIndex:, so its exception text names that method.
  expectRaises({"parsed array", [&] { list->addObject(Value(3)); }, platform::NSInternalInconsistencyException,
                "*** -[JCArray insertObject:atIndex:]: mutating method sent to immutable object"});
  expectRaises({"parsed dictionary", [&] { parsed.asDictionary()->setObject(Value(3), "y"); },
                platform::NSInternalInconsistencyException,
                "*** -[JCDictionary setObject:forKey:]: mutating method sent to immutable object"});

  // The mutable parse makes nested collections mutable as well, so the same calls that threw above
  // now succeed.
  Value mutableParsed = JSONDecoder().mutableObjectWithUTF8String(text.data(), text.size());
  auto mutableList = mutableParsed.asDictionary()->objectForKey("list").asArray();
  mutableList->addObject(Value(3));
  EXPECT_EQ(mutableList->count(), 3u);
  mutableParsed.asDictionary()->setObject(Value(3), "y");
  EXPECT_EQ(mutableParsed.asDictionary()->objectForKey("y"), Value(3));
}

TEST(JCCollectionsTest, ArrayPrimitives) {
  auto array = makeArray({Value("a"), Value("b")}, true);
  // A freshly created array already counts one mutation. The four changes below bring it to 5.
  EXPECT_EQ(array->mutationCount(), 1u);
  array->insertObject(Value("c"), 2);  // at count appends
  array->insertObject(Value("z"), 0);
  EXPECT_EQ(array->toVector(), (std::vector<Value>{Value("z"), Value("a"), Value("b"), Value("c")}));
  // Starting from a capacity of 2 for its two elements, the third element makes the array grow
  // once, and the fourth still fits in 18.
  EXPECT_EQ(array->capacity(), 18u);  // grew once by 16
  array->removeObjectAtIndex(1);
  array->replaceObjectAtIndex(0, Value("y"));
  EXPECT_EQ(array->toVector(), (std::vector<Value>{Value("y"), Value("b"), Value("c")}));
  EXPECT_EQ(array->mutationCount(), 5u);
  Value out[2];
  // Copies indices 1 and 2, which are the last two after the removal.
  array->getObjects(out, 1, 2);
  EXPECT_EQ(out[0], Value("b"));
  EXPECT_EQ(out[1], Value("c"));
  array->getObjects(nullptr, 0, 0);  // an empty range needs no output
}

TEST(JCCollectionsTest, Copies) {
  auto immutable = makeArray({Value(1)}, false);
  // Copying an immutable array returns the same object. Copying a mutable one makes a new,
  // immutable, equal array.
  EXPECT_EQ(immutable->copy().get(), immutable.get());
  auto mutableArray = makeArray({Value(1)}, true);
  auto copy = mutableArray->copy();
  EXPECT_NE(copy.get(), mutableArray.get());
  EXPECT_FALSE(copy->isMutable());
  EXPECT_TRUE(copy->isEqualToArray(*mutableArray));
  // mutableCopy always gives a mutable result, even from an immutable source.
  auto mutableCopy = immutable->mutableCopy();
  EXPECT_TRUE(mutableCopy->isMutable());

  auto dictionary = makeDictionary({{"a", Value(1)}}, false);
  EXPECT_EQ(dictionary->copy().get(), dictionary.get());
  auto mutableDictionary = makeDictionary({{"a", Value(1)}}, true);
  auto dictionaryCopy = mutableDictionary->copy();
  EXPECT_NE(dictionaryCopy.get(), mutableDictionary.get());
  EXPECT_FALSE(dictionaryCopy->isMutable());
  EXPECT_TRUE(dictionaryCopy->isEqualToDictionary(*mutableDictionary));
}

TEST(JCCollectionsTest, CapacityComesFromTheTable) {
  // Capacities are looked up in a table, not computed. Count 0 needs none, 2 still fits in 3, but
  // 3 moves to 7 and 6 moves to 13 although 7 > 6, so the table keeps free slots.
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 3}, {2, 3}, {3, 7}, {5, 7}, {6, 13}, {100, 191}};
  for (auto [count, capacity] : cases) EXPECT_EQ(JCDictionary::capacityForCount(count), capacity) << count;
  auto grown = makeDictionary({}, true);
  for (int i = 0; i < 50; ++i) grown->setObject(Value(i), numberedKey(i));
  // Fifty inserts one at a time end at the table's 71.
  EXPECT_EQ(grown->capacity(), 71u);
  // Every value survives the rehashes made while growing.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(grown->objectForKey(numberedKey(i)), Value(i));
}

TEST(JCCollectionsTest, DuplicateKeysKeepTheLaterValue) {
  // Duplicate keys collapse at creation, and the later value wins, so two keys remain.
  auto dictionary = makeDictionary({{"a", Value(1)}, {"b", Value(2)}, {"a", Value(3)}}, false);
  EXPECT_EQ(dictionary->count(), 2u);
  EXPECT_EQ(dictionary->objectForKey("a"), Value(3));
}

TEST(JCCollectionsTest, EnumeratorWalksTheKeys) {
  auto dictionary = makeDictionary({{"a", Value(1)}, {"b", Value(2)}, {"c", Value(3)}}, false);
  // nextObject yields one key, allObjects returns the keys not yet walked and uses up the
  // enumerator, and after that nextObject gives an absent value.
  JCDictionaryEnumerator enumerator = keyEnumerator(dictionary);
  Value first = enumerator.nextObject();
  ASSERT_TRUE(first.isString());
  auto rest = enumerator.allObjects();
  EXPECT_EQ(rest->count(), 2u);
  EXPECT_TRUE(enumerator.nextObject().isAbsent());
  std::vector<std::string> keys{*first.asString()};
  for (const Value& k : *rest) keys.push_back(*k.asString());
  // The enumerator walks keys in the same order as allKeys.
  EXPECT_EQ(keys, dictionary->allKeys());

  Value objects[3];
  std::string names[3];
  // Fills parallel arrays with the dictionary's count of entries, here 3, with objects[i] stored
  // under names[i].
  dictionary->getObjectsAndKeys(objects, names);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dictionary->objectForKey(names[i]), objects[i]);
}

TEST(JCCollectionsTest, RandomInsertsAndRemovalsMatchAStdMap) {
  // A fixed seed makes every run walk the same sequence.
  std::mt19937 random(20260101);
  auto dictionary = makeDictionary({}, true);
  std::map<std::string, int> reference;
  // A small key space makes long probe runs, collisions and removals in
  // the middle of runs common.
  std::uniform_int_distribution<int> key(0, 400);
  // Actions 0 to 5 set a key and 6 to 9 remove one, about 60/40. Removing an absent key is
  // included and must change nothing, as erase does in the map.
  std::uniform_int_distribution<int> action(0, 9);
  for (int step = 0; step < 20000; ++step) {
    const std::string k = "key" + std::to_string(key(random));
    if (action(random) < 6) {
      dictionary->setObject(Value(step), k);
      reference[k] = step;
    } else {
      dictionary->removeObjectForKey(k);
      reference.erase(k);
    }
    // The full check runs at step 0, every 997 steps after that, and on the last step. It compares
    // the count, then every key of the space including absent ones, then a walk over all entries.
    if (step % 997 == 0 || step == 19999) {
      ASSERT_EQ(dictionary->count(), reference.size()) << step;
      for (int i = 0; i <= 400; ++i) {
        const std::string probe = "key" + std::to_string(i);
        auto it = reference.find(probe);
        // An absent key must come back as the empty Value.
        ASSERT_EQ(dictionary->objectForKey(probe), it == reference.end() ? Value() : Value(it->second))
            << probe << " at step " << step;
      }
      std::size_t walked = 0;
      // The walk must visit each live entry once, with its current value.
      dictionary->forEach([&](const std::string& k2, const Value& v) {
        ++walked;
        EXPECT_EQ(v, Value(reference.at(k2)));
      });
      EXPECT_EQ(walked, reference.size());
    }
  }
}

}  // namespace
}  // namespace talvenor
