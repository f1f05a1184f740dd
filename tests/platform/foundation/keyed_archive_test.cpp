/*
 * Exercises the keyed archiver and unarchiver, which turn Values and registered Archivable objects
 * into property-list archives in the platform's keyed layout and read them back under limits on
 * size, depth, object count and decoded bytes. The fixture registers the two archivable test
 * classes once for the suite. Its roundTrip helper archives a value and unarchives it, failing the
 * test on any error. HandMadeArchive assembles archives node by node through libplist, and the
 * BinaryPlistBuilder helpers write binary property lists directly so one entry can be referred to
 * many times. Each refused archive must give an absent value and an NSCoderReadCorruptError in the
 * Cocoa error domain, while accepted ones must reproduce values, types, shared references and
 * mutability.
 */
#include "platform/foundation/keyed_archive.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"
#include "support/binary_plist_builder.h"

namespace talvenor::platform {
namespace {

// An application class with object, integer, real, boolean and byte fields,
// one of them a "$"-prefixed key.
class BookDetail final : public Object, public Archivable {
 public:
  // The archive records this string as the class name, and it must match the name the class is
  // registered under; the allow-list in allowBooks uses the same string.
  std::string className() const override { return "ST_Book_Detail"; }
  // Null tags and related are passed as an empty Value instead of a Value built from a null
  // pointer.
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeObject(Value(title), "title");
    coder.encodeObject(tags ? Value(tags) : Value(), "tags");
    coder.encodeObject(related ? Value(related) : Value(), "related");
    coder.encodeInteger(pages, "pages");
    coder.encodeDouble(price, "price");
    coder.encodeBool(free, "free");
    // The key starts with "$", which the archive layout reserves for its own keys; the layout test
    // expects it stored as "$$cover".
    coder.encodeBytes(cover, "$cover");
  }
  // Fails only when the title is missing or not a string. The other fields take whatever their
  // decode calls give for a missing key, such as 0 for integers, and the cover defaults to empty
  // bytes.
  bool initWithCoder(KeyedUnarchiver& coder) override {
    Value decodedTitle = coder.decodeObjectForKey("title");
    if (!decodedTitle.isString()) return false;
    title = *decodedTitle.asString();
    tags = coder.decodeObjectForKey("tags").asArray();
    // When the related book was already decoded, this yields the same instance; the
    // shared-reference test checks that pointer equality.
    related = coder.decodeObjectForKey("related").asObjectOf<BookDetail>();
    pages = coder.decodeIntegerForKey("pages");
    price = coder.decodeDoubleForKey("price");
    free = coder.decodeBoolForKey("free");
    cover = coder.decodeBytesForKey("$cover").value_or(Data{});
    return true;
  }
  std::string title;
  ArrayRef tags;
  std::shared_ptr<BookDetail> related;
  long long pages = 0;
  double price = 0;
  bool free = false;
  Data cover;
};

// A class whose decoding raises, as a decoder meeting bad data may.
class Exploding final : public Object, public Archivable {
 public:
  std::string className() const override { return "Exploding"; }
  void encodeWithCoder(KeyedArchiver&) const override {}
  // Throws instead of returning false; the refusal test expects the unarchiver to turn this into
  // an absent value and NSCoderReadCorruptError rather than let the exception escape.
  bool initWithCoder(KeyedUnarchiver&) override { throw Exception(NSInvalidArgumentException, "bad field"); }
};

// Never registered and not Archivable, so archiving it must fail with a Cocoa-domain error, and
// encodeArchiveOfRootObject returns false for it.
class Unregistered final : public Object {
 public:
  std::string className() const override { return "Unregistered"; }
};

class KeyedArchiveTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so every test can decode these names. Registration
  // alone does not let them decode: UnarchiveOptions must also list the name, as the "registered
  // class not allowed" case shows.
  static void SetUpTestSuite() {
    ArchiveClassRegistry::shared().registerArchivable<BookDetail>("ST_Book_Detail");
    ArchiveClassRegistry::shared().registerArchivable<Exploding>("Exploding");
  }
  // Default options allow neither test class, so tests that decode a BookDetail pass these;
  // NSArray, NSDictionary and the other platform classes decode without being listed.
  UnarchiveOptions allowBooks() const {
    UnarchiveOptions options;
    options.allowedClasses = {"ST_Book_Detail"};
    return options;
  }
  // Archives, then unarchives with the given options, reporting errors as non-fatal failures with
  // the error's description. On an archiving failure it returns a default-constructed Value, so
  // the caller's own checks fail instead of the test stopping here.
  Value roundTrip(const Value& value, const UnarchiveOptions& options) {
    ErrorRef error;
    auto data = KeyedArchiver::archivedDataWithRootObject(value, &error);
    EXPECT_TRUE(data) << (error ? error->description() : "");
    if (!data) return {};
    Value back = KeyedUnarchiver::unarchiveObjectWithData(*data, options, &error);
    EXPECT_FALSE(error) << (error ? error->description() : "");
    return back;
  }
};

// The numbers array covers each signed and unsigned width, both floating kinds and both booleans.
// Each element must come back with the same Value type and the same floating-point flag, not just
// an equal value.
TEST_F(KeyedArchiveTest, NestedContainersAndEveryNumberKindRoundTrip) {
  auto numbers = Array::make({Value(static_cast<signed char>(-7)), Value(static_cast<short>(-300)), Value(70000),
                              Value(-5000000000L), Value(std::numeric_limits<long long>::min()),
                              Value(static_cast<unsigned char>(200)), Value(static_cast<unsigned short>(60000)),
                              Value(4000000000U), Value(5000000000UL),
                              Value(std::numeric_limits<unsigned long long>::max()), Value(0.5f), Value(-1.25),
                              Value(true), Value(false)});
  auto inner = Dictionary::make({{"data", Value(Data{0, 1, 254, 255})},
                                 {"date", Value(Date::dateWithTimeIntervalSince1970(1400000000.125))},
                                 {"null", Value::null()},
                                 {"text", Value("\u4e2d\u6587 and $dollars")}});
  auto root = Dictionary::make({{"numbers", Value(numbers)},
                                {"inner", Value(inner)},
                                {"frozen", Value(Array::make(std::vector<Value>{Value("a")}, false))},
                                {"empty", Value(Dictionary::make())}});
  Value back = roundTrip(Value(root), {});
  ASSERT_TRUE(back.isDictionary());
  EXPECT_TRUE(back == Value(root)) << back.description();
  // Equality alone would not show key order; comparing allKeys requires the decoded dictionary to
  // list its keys in the same order as the original.
  EXPECT_EQ(back.asDictionary()->allKeys(), root->allKeys());
  EXPECT_TRUE(back.asDictionary()->isMutable());
  EXPECT_FALSE(back.asDictionary()->objectForKey("frozen").asArray()->isMutable());

  auto items = back.asDictionary()->objectForKey("numbers").asArray();
  for (std::size_t i = 0; i < numbers->count(); ++i) {
    const Value& original = numbers->objectAtIndex(i);
    const Value& decoded = items->objectAtIndex(i);
    EXPECT_EQ(decoded.type(), original.type()) << i;
    if (original.isNumber()) {
      EXPECT_EQ(decoded.asNumber()->isFloatingPoint(), original.asNumber()->isFloatingPoint()) << i;
    }
  }
  // Element 9 is the largest unsigned long long, which has no signed 64-bit form, so it must read
  // back through the unsigned accessor without wrapping.
  EXPECT_EQ(items->objectAtIndex(9).asNumber()->unsignedLongLongValue(),
            std::numeric_limits<unsigned long long>::max());
  // A Value::null() entry must come back as null, not as absent.
  EXPECT_TRUE(back.asDictionary()->objectForKey("inner").asDictionary()->objectForKey("null").isNull());
}

// The root array holds first twice, plus second, whose related is first, and both books share one
// tags array. After decoding, pointer equality shows that each archived object became one
// instance, referred to from every place that named it.
TEST_F(KeyedArchiveTest, RegisteredClassesRoundTripWithSharedReferences) {
  auto tags = Array::make({Value("exam"), Value("math")});
  auto first = std::make_shared<BookDetail>();
  first->title = "First";
  first->tags = tags;
  first->pages = 320;
  first->price = 12.5;
  first->free = true;
  first->cover = {1, 2, 3};
  auto second = std::make_shared<BookDetail>();
  second->title = "Second";
  second->tags = tags;  // the same array, shared
  second->related = first;

  // With default options the ST_Book_Detail records would be refused, so allowBooks is passed.
  Value back = roundTrip(Value(Array::make({Value(first), Value(second), Value(first)})), allowBooks());
  ASSERT_TRUE(back.isArray());
  auto a = back.asArray()->objectAtIndex(0).asObjectOf<BookDetail>();
  auto b = back.asArray()->objectAtIndex(1).asObjectOf<BookDetail>();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->title, "First");
  EXPECT_EQ(a->pages, 320);
  EXPECT_DOUBLE_EQ(a->price, 12.5);
  EXPECT_TRUE(a->free);
  EXPECT_EQ(a->cover, (Data{1, 2, 3}));
  EXPECT_EQ(b->related, a);                                        // one object, referred to twice
  EXPECT_EQ(back.asArray()->objectAtIndex(2).asObject(), a);
  EXPECT_EQ(a->tags, b->tags);                                     // one array, shared
  EXPECT_EQ(b->related->tags->objectAtIndex(1).stringValue(), "math");
  // second never set free, so it decodes as the field's default of false.
  EXPECT_FALSE(b->free);
}

// Reads the archive's outer property list to check it has the platform's
// layout.
TEST_F(KeyedArchiveTest, ArchivesHaveThePlatformLayout) {
  // Encodes one book and parses the result with libplist, independently of the unarchiver, to
  // check the structure that was written.
  auto book = std::make_shared<BookDetail>();
  book->title = "T";
  auto data = KeyedArchiver::archivedDataWithRootObject(Value(book));
  ASSERT_TRUE(data);
  ASSERT_GE(data->size(), 8u);
  // Binary property lists begin with this eight-byte magic.
  EXPECT_EQ(std::string(data->begin(), data->begin() + 8), "bplist00");

  plist_t root = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(data->data()), static_cast<uint32_t>(data->size()), &root);
  ASSERT_TRUE(root);
  // plist_get_string_val hands back a heap copy that must be released with free; when nothing is
  // returned s stays null, giving an empty string that fails the comparison.
  auto text = [](plist_t node) {
    char* s = nullptr;
    plist_get_string_val(node, &s);
    std::string out = s ? s : "";
    std::free(s);
    return out;
  };
  EXPECT_EQ(text(plist_dict_get_item(root, "$archiver")), "NSKeyedArchiver");
  uint64_t version = 0;
  plist_get_uint_val(plist_dict_get_item(root, "$version"), &version);
  EXPECT_EQ(version, 100000u);
  plist_t objects = plist_dict_get_item(root, "$objects");
  // Entry 0 of $objects is the "$null" placeholder, so reference 0 stands for nil; HandMadeArchive
  // reproduces this in its constructor.
  EXPECT_EQ(text(plist_array_get_item(objects, 0)), "$null");
  uint64_t rootIndex = 0;
  // $top maps "root" to a UID, an index into $objects. It leads to the book's dictionary, and from
  // that dictionary's $class UID to its class record.
  plist_get_uid_val(plist_dict_get_item(plist_dict_get_item(root, "$top"), "root"), &rootIndex);
  plist_t object = plist_array_get_item(objects, static_cast<uint32_t>(rootIndex));
  EXPECT_TRUE(plist_dict_get_item(object, "$$cover"));  // "$" keys are escaped
  uint64_t classIndex = 0;
  plist_get_uid_val(plist_dict_get_item(object, "$class"), &classIndex);
  plist_t record = plist_array_get_item(objects, static_cast<uint32_t>(classIndex));
  EXPECT_EQ(text(plist_dict_get_item(record, "$classname")), "ST_Book_Detail");
  plist_t chain = plist_dict_get_item(record, "$classes");
  // The chain lists the class's own name first and then its superclasses, here only NSObject.
  ASSERT_EQ(plist_array_get_size(chain), 2u);
  EXPECT_EQ(text(plist_array_get_item(chain, 1)), "NSObject");
  plist_free(root);
}

// Builds archives by hand, as another program writing the documented format
// would, including broken ones.
class HandMadeArchive {
 public:
  // Puts "$null" at index 0, so UID 0 means nil and the first added node gets index 1. Nodes
  // passed to add, setTop or the static builders are owned by objects_ or top_ once inserted, and
  // the destructor frees both trees.
  HandMadeArchive() : objects_(plist_new_array()), top_(plist_new_dict()) { add(plist_new_string("$null")); }
  ~HandMadeArchive() {
    plist_free(objects_);
    plist_free(top_);
  }
  static plist_t uid(uint64_t index) { return plist_new_uid(index); }
  // The appended node's index is the new size minus one, for example 1 for the first add after
  // "$null".
  uint64_t add(plist_t node) {
    plist_array_append_item(objects_, node);
    return plist_array_get_size(objects_) - 1;
  }
  // Writes a class record whose $classes starts with name and continues with chain, as the layout
  // test finds in archiver output. Returns the record's index for use as a $class UID.
  uint64_t addClass(const char* name, std::vector<const char*> chain) {
    plist_t record = plist_new_dict();
    plist_dict_set_item(record, "$classname", plist_new_string(name));
    plist_t classes = plist_new_array();
    plist_array_append_item(classes, plist_new_string(name));
    for (const char* superclass : chain) plist_array_append_item(classes, plist_new_string(superclass));
    plist_dict_set_item(record, "$classes", classes);
    return add(record);
  }
  // The field nodes are inserted into the new dictionary, which then owns them; its $class is a
  // UID pointing at a class record added earlier.
  static plist_t object(uint64_t classIndex, std::vector<std::pair<const char*, plist_t>> fields) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "$class", uid(classIndex));
    for (auto& [key, value] : fields) plist_dict_set_item(dict, key, value);
    return dict;
  }
  static plist_t uids(std::vector<uint64_t> indexes) {
    plist_t list = plist_new_array();
    for (uint64_t index : indexes) plist_array_append_item(list, uid(index));
    return list;
  }
  // Returns the node still owned by the table, so an entry can be filled in after the entries it
  // refers to have been added.
  plist_t objectAt(uint64_t index) { return plist_array_get_item(objects_, static_cast<uint32_t>(index)); }
  void setRoot(uint64_t index) { setTop("root", index); }
  void setTop(const char* key, uint64_t index) { plist_dict_set_item(top_, key, uid(index)); }
  plist_t topDictionary() { return top_; }
  // The archiver name and version are parameters so refusal tests can write headers the unarchiver
  // must reject.
  Data bytes(const char* archiver = "NSKeyedArchiver", uint64_t version = 100000) {
    return serialized(rootNode(archiver, version), plist_to_bin, plist_to_bin_free);
  }
  // The same archive written as an XML property list.
  Data xmlBytes() { return serialized(rootNode("NSKeyedArchiver", 100000), plist_to_xml, plist_to_xml_free); }

 private:
  // Copies top_ and objects_ into a fresh root, so the builder stays intact and can be serialized
  // more than once, as binary and as XML.
  plist_t rootNode(const char* archiver, uint64_t version) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$archiver", plist_new_string(archiver));
    plist_dict_set_item(root, "$version", plist_new_uint(version));
    plist_dict_set_item(root, "$top", plist_copy(top_));
    plist_dict_set_item(root, "$objects", plist_copy(objects_));
    return root;
  }
  // The bytes libplist writes for `root`, which is freed.
  template <typename Write, typename Release>
  static Data serialized(plist_t root, Write write, Release release) {
    char* out = nullptr;
    uint32_t length = 0;
    // write allocates the buffer; its bytes are copied into Data before release frees it.
    write(root, &out, &length);
    Data data(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out) + length);
    release(out);
    plist_free(root);
    return data;
  }

  plist_t objects_;
  plist_t top_;
};

TEST_F(KeyedArchiveTest, DecodesArchivesWrittenToTheDocumentedFormat) {
  // The forms the platform writes for mutable strings and data, a date and
  // an immutable dictionary.
  HandMadeArchive archive;
  // The dictionary is added first, as index 1, and is filled in once its keys, values and class
  // record have indexes.
  uint64_t dictRoot = archive.add(plist_new_dict());
  uint64_t keyA = archive.add(plist_new_string("name"));
  uint64_t keyB = archive.add(plist_new_string("bytes"));
  uint64_t keyC = archive.add(plist_new_string("when"));
  // The NSMutableString, NSMutableData and NSDate records carry their contents under NS.string,
  // NS.data and NS.time; the decoded dictionary must yield them as a string, data and a date.
  uint64_t stringClass = archive.addClass("NSMutableString", {"NSString", "NSObject"});
  uint64_t name = archive.add(HandMadeArchive::object(stringClass, {{"NS.string", plist_new_string("amy")}}));
  uint64_t dataClass = archive.addClass("NSMutableData", {"NSData", "NSObject"});
  uint64_t bytes = archive.add(HandMadeArchive::object(dataClass, {{"NS.data", plist_new_data("\x01\x02", 2)}}));
  uint64_t dateClass = archive.addClass("NSDate", {"NSObject"});
  uint64_t when = archive.add(HandMadeArchive::object(dateClass, {{"NS.time", plist_new_real(100.5)}}));
  uint64_t dictClass = archive.addClass("NSDictionary", {"NSObject"});
  plist_t dict = archive.objectAt(dictRoot);
  plist_dict_set_item(dict, "$class", HandMadeArchive::uid(dictClass));
  // NS.keys and NS.objects are parallel UID lists: the key at each position pairs with the object
  // at the same position.
  plist_dict_set_item(dict, "NS.keys", HandMadeArchive::uids({keyA, keyB, keyC}));
  plist_dict_set_item(dict, "NS.objects", HandMadeArchive::uids({name, bytes, when}));
  archive.setRoot(dictRoot);

  // Read from the binary form, and from an archive written as XML.
  for (const Data& bytes : {archive.bytes(), archive.xmlBytes()}) {
    ErrorRef error;
    // Both forms must decode to the same immutable dictionary, since its record names NSDictionary
    // rather than a mutable class.
    Value back = KeyedUnarchiver::unarchiveObjectWithData(bytes, {}, &error);
    ASSERT_TRUE(back.isDictionary()) << (error ? error->description() : "");
    EXPECT_FALSE(back.asDictionary()->isMutable());
    EXPECT_EQ(back.asDictionary()->stringForKey("name"), "amy");
    EXPECT_EQ(*back.asDictionary()->objectForKey("bytes").asData(), (Data{1, 2}));
    // NS.time is read as seconds since the reference date, so 100.5 comes back from
    // timeIntervalSinceReferenceDate, not from the 1970 epoch.
    EXPECT_DOUBLE_EQ(back.asDictionary()->objectForKey("when").asDate()->timeIntervalSinceReferenceDate(), 100.5);
  }
}

TEST_F(KeyedArchiveTest, ClassNameMappingAndUnknownClassResolution) {
  auto book = std::make_shared<BookDetail>();
  book->title = "Mapped";
  KeyedArchiver archiver;
  // Books are written under the archived name "PimPluginMetadata" instead of their own class name,
  // which is why the resolver later sees that name first in the chain.
  archiver.setClassName("PimPluginMetadata", "ST_Book_Detail");
  archiver.encodeObject(Value(book), "object");
  auto data = archiver.finishEncoding();
  ASSERT_TRUE(data);

  // Without the mapping the archived name is unknown.
  ErrorRef error;
  // make succeeds even though the class cannot be found. The failure shows up only when the object
  // is decoded, as an absent value and an error kept on the unarchiver.
  auto plain = KeyedUnarchiver::make(*data, allowBooks(), &error);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->decodeObjectForKey("object").isAbsent());
  ASSERT_TRUE(plain->error());
  EXPECT_EQ(plain->error()->code(), NSCoderReadCorruptError);

  auto mapped = KeyedUnarchiver::make(*data, allowBooks());
  // Maps the archived name back to the registered class for this unarchiver only, so the book
  // decodes with its title.
  mapped->setClassForClassName("ST_Book_Detail", "PimPluginMetadata");
  EXPECT_EQ(mapped->decodeObjectForKey("object").asObjectOf<BookDetail>()->title, "Mapped");

  auto resolved = KeyedUnarchiver::make(*data, allowBooks());
  std::vector<std::string> seenChain;
  // The resolver receives the archived name and its superclass chain, and returns a registered
  // name to use or nullopt to leave the class unknown; a successful resolution sets no error.
  resolved->setUnknownClassResolver([&](const std::string& name, const std::vector<std::string>& chain) {
    seenChain = chain;
    return name == "PimPluginMetadata" ? std::optional<std::string>("ST_Book_Detail") : std::nullopt;
  });
  EXPECT_EQ(resolved->decodeObjectForKey("object").asObjectOf<BookDetail>()->title, "Mapped");
  EXPECT_EQ(seenChain, (std::vector<std::string>{"PimPluginMetadata", "NSObject"}));
  EXPECT_FALSE(resolved->error());
}

TEST_F(KeyedArchiveTest, ValuesThatCannotBeArchivedFail) {
  auto selfHolding = Array::make();
  // The array now contains itself, so archiving it must fail with an error.
  selfHolding->addObject(Value(selfHolding));
  struct Case {
    const char* name;
    Value value;
  };
  const Case cases[] = {
      {"object of an unregistered class", Value(std::make_shared<Unregistered>())},
      {"array holding itself", Value(selfHolding)},
  };
  for (const Case& c : cases) {
    ErrorRef error;
    // For each case, failure must be a falsy result plus an error in the Cocoa domain.
    EXPECT_FALSE(KeyedArchiver::archivedDataWithRootObject(c.value, &error)) << c.name;
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->domain(), "NSCocoaErrorDomain") << c.name;
  }
  selfHolding->removeAllObjects();  // break the cycle so it can be freed
}

TEST_F(KeyedArchiveTest, HostileOrBrokenArchivesAreRefusedWithAnError) {
  auto book = std::make_shared<BookDetail>();
  book->title = "B";
  // These values are expected to archive, so the results are dereferenced directly; the resulting
  // archives are refused only for their classes or for the options used.
  Data bookArchive = *KeyedArchiver::archivedDataWithRootObject(Value(book));
  Data explodingArchive = *KeyedArchiver::archivedDataWithRootObject(Value(std::make_shared<Exploding>()));
  // Decoding this counts six objects: the root array, its four elements and the innermost empty
  // array. That is one more than tight allows.
  Data listArchive = *KeyedArchiver::archivedDataWithRootObject(
      Value(Array::make({Value("a"), Value("b"), Value("c"), Value(Array::make({Value(Array::make())}))})));

  // The array is added before its NS.objects list, which then refers to the array's own index.
  auto cyclic = [] {
    HandMadeArchive archive;
    uint64_t arrayClass = archive.addClass("NSArray", {"NSObject"});
    uint64_t self = archive.add(HandMadeArchive::object(arrayClass, {}));
    plist_dict_set_item(archive.objectAt(self), "NS.objects", HandMadeArchive::uids({self}));
    archive.setRoot(self);
    return archive.bytes();
  };
  // Table layout: 0 "$null", 1 the NSArray record, 2 the array, then the extra "x" strings from 3.
  // Elements are UIDs into that table, so 99 lies past it and 0 is the nil placeholder.
  auto withArray = [](std::vector<uint64_t> elements, uint64_t extra = 0) {
    HandMadeArchive archive;
    uint64_t arrayClass = archive.addClass("NSArray", {"NSObject"});
    uint64_t list = archive.add(HandMadeArchive::object(arrayClass, {{"NS.objects", HandMadeArchive::uids(elements)}}));
    for (uint64_t i = 0; i < extra; ++i) archive.add(plist_new_string("x"));
    archive.setRoot(list);
    return archive.bytes();
  };
  // Index 1 is a plain dictionary with no $class, set as the root.
  auto classless = [] {
    HandMadeArchive archive;
    archive.setRoot(archive.add(plist_new_dict()));
    return archive.bytes();
  };
  // The dictionary's only key refers to an integer, not a string.
  auto numericKey = [] {
    HandMadeArchive archive;
    uint64_t dictClass = archive.addClass("NSDictionary", {"NSObject"});
    uint64_t key = archive.add(plist_new_uint(7));
    uint64_t value = archive.add(plist_new_string("v"));
    archive.setRoot(archive.add(HandMadeArchive::object(
        dictClass, {{"NS.keys", HandMadeArchive::uids({key})}, {"NS.objects", HandMadeArchive::uids({value})}})));
    return archive.bytes();
  };
  // Produces levels + 1 nested arrays. 100 levels must be refused with default options while 60
  // decode, so the default depth limit lies between them.
  auto deep = [](int levels) {
    Value nested = Value(Array::make());
    for (int i = 0; i < levels; ++i) nested = Value(Array::make({nested}));
    return *KeyedArchiver::archivedDataWithRootObject(nested);
  };

  UnarchiveOptions tight = allowBooks();
  // Five objects, one fewer than listArchive needs.
  tight.maxObjects = 5;
  UnarchiveOptions small = allowBooks();
  // A limit on the size of the archive's own bytes, far below bookArchive's length.
  small.maxBytes = 64;
  struct Case {
    const char* name;
    Data data;
    UnarchiveOptions options;
  };
  // The truncation cases cut into the 32-byte trailer at the end of a binary property list, or
  // into the object data before it. The header cases differ from a default HandMadeArchive only in
  // $archiver or $version.
  const Case cases[] = {
      {"class outside the allow-list", bookArchive, {}},
      {"registered class not allowed", explodingArchive, {}},
      {"decoder that raises", explodingArchive, {.allowedClasses = {"Exploding"}}},
      {"truncated", Data(bookArchive.begin(), bookArchive.end() - 40), allowBooks()},
      {"cut in half", Data(bookArchive.begin(), bookArchive.begin() + bookArchive.size() / 2), allowBooks()},
      {"cyclic", cyclic(), {}},
      {"not a property list", Data{'h', 'e', 'l', 'l', 'o'}, {}},
      {"empty", Data{}, {}},
      {"another archiver", HandMadeArchive().bytes("NSArchiver"), {}},
      {"another version", HandMadeArchive().bytes("NSKeyedArchiver", 1), {}},
      {"reference past the table", withArray({99}), {}},
      {"missing element", withArray({0}), {}},
      {"object without a class", classless(), {}},
      {"dictionary key that is not a string", numericKey(), {}},
      {"more objects than allowed", listArchive, tight},
      {"larger than allowed", bookArchive, small},
      {"nested deeper than allowed", deep(100), {}},
  };
  // Every case, whatever its cause, must give an absent value with the same domain and code.
  for (const Case& c : cases) {
    ErrorRef error;
    Value value = KeyedUnarchiver::unarchiveObjectWithData(c.data, c.options, &error);
    EXPECT_TRUE(value.isAbsent()) << c.name << ": " << value.description();
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->domain(), "NSCocoaErrorDomain") << c.name;
    EXPECT_EQ(error->code(), NSCoderReadCorruptError) << c.name;
  }
  // Within the limits the same shapes decode.
  EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(deep(60), {}).isArray());
  EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(withArray({3}, 1), {}).isArray());  // 3 is the extra "x"
}

TEST_F(KeyedArchiveTest, TopLevelKeysAndMissingFields) {
  // Encodes straight into the top-level dictionary under three keys, with no "root" entry.
  KeyedArchiver archiver;
  archiver.encodeObject(Value("value"), "object");
  archiver.encodeInteger(-3, "count");
  archiver.encodeBool(true, "flag");
  auto data = archiver.finishEncoding();
  ASSERT_TRUE(data);
  // A second finishEncoding returns nothing.
  EXPECT_FALSE(archiver.finishEncoding());  // only once

  auto unarchiver = KeyedUnarchiver::make(*data, {});
  ASSERT_TRUE(unarchiver);
  EXPECT_EQ(unarchiver->decodeObjectForKey("object").stringValue(), "value");
  EXPECT_EQ(unarchiver->decodeIntegerForKey("count"), -3);
  EXPECT_TRUE(unarchiver->decodeBoolForKey("flag"));
  EXPECT_TRUE(unarchiver->containsValueForKey("flag"));
  EXPECT_FALSE(unarchiver->containsValueForKey("missing"));
  EXPECT_TRUE(unarchiver->decodeObjectForKey("missing").isAbsent());
  EXPECT_EQ(unarchiver->decodeIntegerForKey("missing"), 0);
  // Asking for bytes under a key that holds an integer gives nullopt without setting an error, as
  // the next check confirms.
  EXPECT_EQ(unarchiver->decodeBytesForKey("count"), std::nullopt);
  EXPECT_FALSE(unarchiver->error());
  // unarchiveObjectWithData decodes only the "root" key, so this archive yields an absent value.
  EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(*data, {}).isAbsent());  // no "root" key
}

// One large entry referred to again and again is copied for every
// reference, so the decoding counts those bytes against its budget.
TEST_F(KeyedArchiveTest, RepeatedReferencesToLargeEntriesAreRefusedPastTheByteBudget) {
  // Table: 0 "$null", 1 the NSArray record, 2 the large entry, 3 the array, whose NS.objects lists
  // index 2 `references` times.
  auto repeated = [](plist_t entry, int references) {
    HandMadeArchive archive;
    uint64_t arrayClass = archive.addClass("NSArray", {"NSObject"});
    uint64_t large = archive.add(entry);
    archive.setRoot(archive.add(HandMadeArchive::object(
        arrayClass, {{"NS.objects", HandMadeArchive::uids(std::vector<uint64_t>(references, large))}})));
    return archive.bytes();
  };
  const std::string text(1000, 'x');
  const Data bytes(1000, 7);
  UnarchiveOptions budget;
  // Each case references a 1000-byte entry. Ten references make 10,000 bytes, exactly the budget,
  // and decode; eleven make 11,000 and are refused, for data and text alike.
  budget.maxDecodedBytes = 10000;
  struct Case {
    const char* name;
    Data archive;
    bool decodes;
  };
  const Case cases[] = {
      {"data within the budget", repeated(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 10), true},
      {"data past the budget", repeated(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 11), false},
      {"text past the budget", repeated(plist_new_string(text.c_str()), 11), false},
  };
  for (const Case& c : cases) {
    ErrorRef error;
    Value back = KeyedUnarchiver::unarchiveObjectWithData(c.archive, budget, &error);
    EXPECT_EQ(back.isArray(), c.decodes) << c.name;
    // An error is set exactly when decoding is refused.
    EXPECT_EQ(error != nullptr, !c.decodes) << c.name;
  }
  // The record form is remembered once decoded, and still counted per
  // reference.
  HandMadeArchive records;
  uint64_t dataClass = records.addClass("NSData", {"NSObject"});
  // The NSData record is decoded once and kept, yet eleven references still count 11,000 bytes and
  // are refused; with default options the same archive decodes.
  uint64_t record = records.add(HandMadeArchive::object(
      dataClass, {{"NS.data", plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size())}}));
  uint64_t arrayClass = records.addClass("NSArray", {"NSObject"});
  records.setRoot(records.add(
      HandMadeArchive::object(arrayClass, {{"NS.objects", HandMadeArchive::uids(std::vector<uint64_t>(11, record))}})));
  EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(records.bytes(), budget).isAbsent());
  EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(records.bytes(), {}).isArray());
}

// A keyed archive whose root is a short string, with an array no object
// uses that refers `references` times straight to one string of `length`
// bytes: the property-list library would copy the string once for each.
Data archiveWithUnusedSharedString(std::size_t length, std::uint32_t references) {
  // The table is "$null", the root text, the large string and the unused array, so $top's uid(1)
  // names the root text. The unused array holds plain property-list references to the large
  // string, not UIDs, and nothing reached from root refers to it.
  testing::BinaryPlistBuilder list;
  const auto null = list.asciiString("$null");
  const auto root = list.asciiString("the root");
  const auto large = list.asciiString(std::string(length, 'L'));
  const auto unused = list.array(std::vector<testing::BinaryPlistBuilder::Index>(references, large));
  const auto objects = list.array({null, root, large, unused});
  const auto top = list.dictionary({{list.asciiString("root"), list.uid(1)}});
  return list.bytes(list.dictionary({{list.asciiString("$archiver"), list.asciiString("NSKeyedArchiver")},
                                     {list.asciiString("$version"), list.integer(100000)},
                                     {list.asciiString("$top"), top},
                                     {list.asciiString("$objects"), objects}}));
}

// The bytes an archive stands for are counted, every reference to a
// shared string or data value included, before the archive is expanded,
// against the decoding's own budget: a 4 MB archive with an unused array of
// 256 references to one entry took 1.25 GB before the unarchiver saw it.
TEST_F(KeyedArchiveTest, SharedEntriesAreCountedAgainstTheBudgetBeforeTheArchiveIsExpanded) {
  // The default budget refuses 80 MiB of references and accepts 40 MiB. The 1 MiB budget refuses
  // 20 × 100 KiB = 2000 KiB and accepts 5 × 100 KiB = 500 KiB.
  UnarchiveOptions small;
  small.maxDecodedBytes = 1u << 20;
  struct Case {
    const char* name;
    Data archive;
    UnarchiveOptions options;
    bool decodes;
  };
  const Case cases[] = {
      {"1 MB referenced 80 times (80 MB)", archiveWithUnusedSharedString(1u << 20, 80), {}, false},
      {"1 MB referenced 40 times (40 MB)", archiveWithUnusedSharedString(1u << 20, 40), {}, true},
      {"100 KB referenced 20 times, with a 1 MiB budget", archiveWithUnusedSharedString(100u << 10, 20), small, false},
      {"100 KB referenced 5 times, with a 1 MiB budget", archiveWithUnusedSharedString(100u << 10, 5), small, true},
  };
  for (const Case& c : cases) {
    ErrorRef error;
    Value root = KeyedUnarchiver::unarchiveObjectWithData(c.archive, c.options, &error);
    // A refused archive yields an absent value, whose stringValue is not the root text.
    EXPECT_EQ(root.stringValue() == "the root", c.decodes) << c.name;
    if (!c.decodes) {
      ASSERT_TRUE(error) << c.name;
      EXPECT_EQ(error->code(), NSCoderReadCorruptError) << c.name;
    }
  }
}

// A keyed archive, written object by object, holding `strings` and two
// collections of references to them, given as indexes into `strings`: an
// array under the top-level key "root" and a dictionary under
// "dictionary". An index given many times is one reference object referred
// to again and again.
Data archiveOfStrings(const std::vector<std::string>& strings, const std::vector<std::uint32_t>& arrayItems,
                      const std::vector<std::uint32_t>& dictionaryKeys = {},
                      const std::vector<std::uint32_t>& dictionaryValues = {}) {
  using Index = testing::BinaryPlistBuilder::Index;
  // String i lands at table index 5 + i, after 0 "$null", 1 the NSArray record, 2 the array, 3 the
  // NSDictionary record and 4 the dictionary. Item 3, for example, is UID 8.
  constexpr Index kFirstString = 5;  // after "$null", the collections and their class records
  testing::BinaryPlistBuilder list;
  auto classRecord = [&](const char* name) {
    return list.dictionary(
        {{list.asciiString("$classname"), list.asciiString(name)},
         {list.asciiString("$classes"), list.array({list.asciiString(name), list.asciiString("NSObject")})}});
  };
  // Slots 2 and 4 hold 0 until the collections are built, because their reference lists must be
  // written first.
  std::vector<Index> entries{list.asciiString("$null"), classRecord("NSArray"), 0, classRecord("NSDictionary"), 0};
  for (const std::string& text : strings) entries.push_back(list.asciiString(text));
  // One UID object per string, made on first use and reused afterwards, so an index given many
  // times yields one shared reference object; 0 means none has been made yet.
  std::vector<Index> referenceObjects(strings.size(), 0);
  auto references = [&](const std::vector<std::uint32_t>& items) {
    std::vector<Index> out;
    out.reserve(items.size());
    for (std::uint32_t item : items) {
      Index& reference = referenceObjects[item];
      if (reference == 0) reference = list.uid(kFirstString + item);
      out.push_back(reference);
    }
    return list.array(out);
  };
  const Index classKey = list.asciiString("$class");
  const Index objectsKey = list.asciiString("NS.objects");
  // The array's $class is UID 1 and the dictionary's is UID 3, the class records placed just
  // before each of them.
  entries[2] = list.dictionary({{classKey, list.uid(1)}, {objectsKey, references(arrayItems)}});
  entries[4] = list.dictionary({{classKey, list.uid(3)},
                                {list.asciiString("NS.keys"), references(dictionaryKeys)},
                                {objectsKey, references(dictionaryValues)}});
  const Index table = list.array(entries);
  // "root" names the array at index 2 and "dictionary" names the dictionary at index 4.
  const Index top = list.dictionary(
      {{list.asciiString("root"), list.uid(2)}, {list.asciiString("dictionary"), list.uid(4)}});
  return list.bytes(list.dictionary({{list.asciiString("$archiver"), list.asciiString("NSKeyedArchiver")},
                                     {list.asciiString("$version"), list.integer(100000)},
                                     {list.asciiString("$top"), top},
                                     {list.asciiString("$objects"), table}}));
}

// Returns count consecutive values starting at from; for example, (20000, 3) gives 20000, 20001,
// 20002.
std::vector<std::uint32_t> countingUp(std::uint32_t from, std::uint32_t count) {
  std::vector<std::uint32_t> indexes(count);
  for (std::uint32_t i = 0; i < count; ++i) indexes[i] = from + i;
  return indexes;
}

// Long flat collections read whole and in order, from the binary form and
// from an archive written as XML. Each list of references is walked once
// and each entry found in a table made once: found by its position, every
// element cost a walk of the table from its start, and an array of 80,000
// elements took 19 s.
TEST_F(KeyedArchiveTest, LongFlatCollectionsReadWholeAndInOrder) {
  constexpr std::uint32_t kCount = 160000;
  constexpr std::uint32_t kPairs = 20000;
  std::vector<std::string> items;
  items.reserve(kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) items.push_back("item " + std::to_string(i));
  UnarchiveOptions roomy;
  // Room for 160,000 array references, 20,000 keys and 20,000 values, plus ten for the collections
  // themselves: 200,010 in all.
  roomy.maxObjects = kCount + 2 * kPairs + 10;
  // The dictionary's keys are the first strings, its values the next ones.
  auto unarchiver = KeyedUnarchiver::make(
      archiveOfStrings(items, countingUp(0, kCount), countingUp(0, kPairs), countingUp(kPairs, kPairs)), roomy);
  ASSERT_TRUE(unarchiver);

  Value array = unarchiver->decodeObjectForKey("root");
  ASSERT_TRUE(array.isArray()) << (unarchiver->error() ? unarchiver->error()->description() : "");
  ASSERT_EQ(array.asArray()->count(), kCount);
  for (std::uint32_t i = 0; i < kCount; i += 9973) EXPECT_EQ(array.asArray()->objectAtIndex(i).stringValue(), items[i]);
  EXPECT_EQ(array.asArray()->lastObject().stringValue(), items.back());

  Value dict = unarchiver->decodeObjectForKey("dictionary");
  ASSERT_TRUE(dict.isDictionary()) << (unarchiver->error() ? unarchiver->error()->description() : "");
  ASSERT_EQ(dict.asDictionary()->count(), kPairs);
  // The decoded keys must keep the archived order: the first key is item 0 and the last is item
  // 19,999.
  EXPECT_EQ(dict.asDictionary()->allKeys().front(), items.front());
  EXPECT_EQ(dict.asDictionary()->allKeys().back(), items[kPairs - 1]);
  // Key i pairs with value kPairs + i, for example "item 0" with "item 20000".
  for (std::uint32_t i = 0; i < kPairs; i += 997) EXPECT_EQ(dict.asDictionary()->stringForKey(items[i]), items[kPairs + i]);

  // Written as XML, references are spelled {"CF$UID": n}; they were
  // rewritten one by one in the parsed archive, each a walk from the start
  // of its list.
  constexpr std::uint64_t kXmlCount = 20000;
  // Table: "$null", the NSArray record at 1, the 20,000 strings from 2, and the array last, as the
  // root.
  HandMadeArchive xml;
  uint64_t arrayClass = xml.addClass("NSArray", {"NSObject"});
  std::vector<uint64_t> entries;
  for (std::uint64_t i = 0; i < kXmlCount; ++i) entries.push_back(xml.add(plist_new_string(items[i].c_str())));
  xml.setRoot(xml.add(HandMadeArchive::object(arrayClass, {{"NS.objects", HandMadeArchive::uids(entries)}})));
  // Default options must allow 20,001 objects for this archive to decode.
  Value fromXml = KeyedUnarchiver::unarchiveObjectWithData(xml.xmlBytes(), {});
  ASSERT_TRUE(fromXml.isArray());
  ASSERT_EQ(fromXml.asArray()->count(), kXmlCount);
  EXPECT_EQ(fromXml.asArray()->objectAtIndex(12345).stringValue(), items[12345]);
  EXPECT_EQ(fromXml.asArray()->lastObject().stringValue(), items[kXmlCount - 1]);
}

// Every reference is an object decoded, also one to an entry decoded
// already, so the bound on objects holds for archives that refer to a
// few entries again and again: 160,000 references to one string, a
// 640 KB archive, took 48 s and decoded as 160,000 strings.
TEST_F(KeyedArchiveTest, EveryReferenceCountsAgainstTheBoundOnObjects) {
  constexpr std::uint32_t kReferences = 160000;
  // Decoding needs 160,001 objects, the root array and one per reference, even though every
  // reference points at one string.
  const Data shared = archiveOfStrings({"again"}, std::vector<std::uint32_t>(kReferences, 0));
  UnarchiveOptions roomy;
  // Exactly the count needed, so the bound is inclusive: 160,001 objects decode here, while the
  // default bound refuses them.
  roomy.maxObjects = kReferences + 1;

  // A shared dictionary is decoded once and its entries once, yet each
  // reference to it counts: the root, 7 references and the dictionary's
  // key and value make 10 objects.
  auto sharedDictionary = [](int references) {
    HandMadeArchive archive;
    uint64_t dictClass = archive.addClass("NSDictionary", {"NSObject"});
    uint64_t key = archive.add(plist_new_string("k"));
    uint64_t value = archive.add(plist_new_string("v"));
    uint64_t dict = archive.add(HandMadeArchive::object(
        dictClass, {{"NS.keys", HandMadeArchive::uids({key})}, {"NS.objects", HandMadeArchive::uids({value})}}));
    uint64_t arrayClass = archive.addClass("NSArray", {"NSObject"});
    archive.setRoot(archive.add(HandMadeArchive::object(
        arrayClass, {{"NS.objects", HandMadeArchive::uids(std::vector<uint64_t>(references, dict))}})));
    return archive.bytes();
  };
  UnarchiveOptions ten;
  ten.maxObjects = 10;
  // Written as XML, with references spelled {"CF$UID": n}.
  HandMadeArchive xml;
  // Two thousand references to one string make 2,001 objects, refused at a bound of 1,000 and
  // accepted with default options.
  uint64_t xmlArrayClass = xml.addClass("NSArray", {"NSObject"});
  uint64_t xmlText = xml.add(plist_new_string("again"));
  xml.setRoot(xml.add(
      HandMadeArchive::object(xmlArrayClass, {{"NS.objects", HandMadeArchive::uids(std::vector<uint64_t>(2000, xmlText))}})));
  UnarchiveOptions thousand;
  thousand.maxObjects = 1000;

  struct Case {
    const char* name;
    Data archive;
    UnarchiveOptions options;
    std::size_t decodedCount;  // 0: refused
  };
  const Case cases[] = {
      {"160,000 references to one string", shared, {}, 0},
      {"the same within a bound of 160,001", shared, roomy, kReferences},
      {"2,000 references to one string in XML, bound 1,000", xml.xmlBytes(), thousand, 0},
      {"the same within the default bound", xml.xmlBytes(), {}, 2000},
      {"a dictionary referred to 7 times, bound 10", sharedDictionary(7), ten, 7},
      {"a dictionary referred to 8 times, bound 10", sharedDictionary(8), ten, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRef error;
    Value back = KeyedUnarchiver::unarchiveObjectWithData(c.archive, c.options, &error);
    if (c.decodedCount == 0) {
      EXPECT_TRUE(back.isAbsent());
      EXPECT_TRUE(error && error->code() == NSCoderReadCorruptError);
      continue;
    }
    EXPECT_FALSE(error) << error->description();
    const ArrayRef array = back.asArray();
    EXPECT_EQ(array ? array->count() : 0, c.decodedCount);
    if (array) {
      // Every element comes from the same entry, so the first and last must be equal.
      EXPECT_EQ(array->firstObject(), array->lastObject());
    }
  }
}

// The objects of one class record share its resolution: an unknown class
// is resolved once, however many objects name it.
TEST_F(KeyedArchiveTest, AnUnknownClassIsResolvedOncePerClassRecord) {
  constexpr int kBooks = 2000;
  HandMadeArchive archive;
  // An archived class unknown to the registry, with a chain that reaches the registered
  // ST_Book_Detail; all 2,000 books name this one record.
  uint64_t newer = archive.addClass("ST_Book_Detail_V3", {"ST_Book_Detail_V2", "ST_Book_Detail", "NSObject"});
  uint64_t title = archive.add(plist_new_string("Atlas"));
  std::vector<uint64_t> books;
  for (int i = 0; i < kBooks; ++i) {
    books.push_back(archive.add(HandMadeArchive::object(newer, {{"title", HandMadeArchive::uid(title)}})));
  }
  uint64_t arrayClass = archive.addClass("NSArray", {"NSObject"});
  archive.setRoot(archive.add(HandMadeArchive::object(arrayClass, {{"NS.objects", HandMadeArchive::uids(books)}})));

  for (const Data& bytes : {archive.bytes(), archive.xmlBytes()}) {
    // The name the resolver returns, ST_Book_Detail, is listed in these options.
    auto unarchiver = KeyedUnarchiver::make(bytes, allowBooks());
    ASSERT_TRUE(unarchiver);
    int asked = 0;
    std::vector<std::string> chainSeen;
    // Counts calls and keeps the chain; answering ST_Book_Detail makes every book decode as a
    // BookDetail.
    unarchiver->setUnknownClassResolver([&](const std::string&, const std::vector<std::string>& chain) {
      ++asked;
      chainSeen = chain;
      return std::optional<std::string>("ST_Book_Detail");
    });
    Value back = unarchiver->decodeObjectForKey("root");
    ASSERT_TRUE(back.isArray()) << (unarchiver->error() ? unarchiver->error()->description() : "");
    ASSERT_EQ(back.asArray()->count(), static_cast<std::size_t>(kBooks));
    EXPECT_EQ(back.asArray()->lastObject().asObjectOf<BookDetail>()->title, "Atlas");
    // One call for 2,000 objects of one class record, checked separately for each of the two
    // forms.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(chainSeen, (std::vector<std::string>{"ST_Book_Detail_V3", "ST_Book_Detail_V2", "ST_Book_Detail", "NSObject"}));
  }
}

// Archives written and read back through the unarchiver. Sizes and counts
// here cross the widths the binary format switches at: counts of 15 and
// more follow their marker, more than 255 objects need two-byte references,
// archives past 64 KiB four-byte offsets, and text outside ASCII is written
// as UTF-16; malformed UTF-8 comes back with U+FFFD for each bad sequence.
TEST_F(KeyedArchiveTest, ArchivesAtTheFormatsWidthsReadBack) {
  // Three hundred distinct strings push the table past 255 entries, so references need two bytes.
  std::vector<Value> many;
  for (int i = 0; i < 300; ++i) many.push_back(Value("entry " + std::to_string(i)));
  const Data large(70000, 0xA5);
  struct Case {
    const char* name;
    Value value;
    Value expected;
  };
  // "fourteen chars" has 14 characters and "fifteen chars!!" has 15, one on each side of the
  // inline count. The invalid UTF-8 literal is split so that \xfe is not read together with the
  // following b as one hex escape, and its two bad bytes come back as two U+FFFD.
  const Case cases[] = {
      {"short text", Value("fourteen chars"), Value("fourteen chars")},
      {"text of fifteen", Value("fifteen chars!!"), Value("fifteen chars!!")},
      {"text outside the basic plane", Value("exam \U0001F600 \u00e9\u4e2d"), Value("exam \U0001F600 \u00e9\u4e2d")},
      {"invalid UTF-8", Value(std::string("a\xff\xfe" "b")), Value("a\uFFFD\uFFFD" "b")},
      {"data of fifteen", Value(Data(15, 7)), Value(Data(15, 7))},
      {"data past 64 KiB", Value(large), Value(large)},
      {"empty data", Value(Data{}), Value(Data{})},
      {"array of 300", Value(Array::make(many)), Value(Array::make(many))},
      {"zero", Value(0), Value(0)},
      {"widest signed", Value(std::numeric_limits<long long>::max()), Value(std::numeric_limits<long long>::max())},
      {"past four bytes", Value(0x100000000LL), Value(0x100000000LL)},
      {"negative", Value(-1), Value(-1)},
  };
  for (const Case& c : cases) {
    Value back = roundTrip(c.value, {});
    // The description is cut to 80 characters to keep failure messages short for the large cases.
    EXPECT_TRUE(back == c.expected) << c.name << ": " << back.description().substr(0, 80);
  }
}

TEST_F(KeyedArchiveTest, DataHandedOverIsMovedAndStaysReadable) {
  // A 4096-byte value is moved into encodeObject and checked afterwards to be an empty data value.
  Value handed(Data(4096, 9));
  KeyedArchiver archiver;
  archiver.encodeObject(std::move(handed), "blob");
  Value kept(Data{1, 2});
  // Passed as an lvalue; kept must still hold its two bytes after encoding.
  archiver.encodeObject(kept, "copy");
  auto data = archiver.finishEncoding();
  ASSERT_TRUE(data);
  EXPECT_TRUE(handed.isData());
  EXPECT_TRUE(handed.asData()->empty());  // moved into the archive
  EXPECT_EQ(*kept.asData(), (Data{1, 2}));

  auto unarchiver = KeyedUnarchiver::make(*data, {});
  ASSERT_TRUE(unarchiver);
  // The moved bytes must be written intact.
  EXPECT_EQ(unarchiver->decodeObjectForKey("blob"), Value(Data(4096, 9)));
  EXPECT_EQ(unarchiver->decodeObjectForKey("copy"), Value(Data{1, 2}));
}

// Bytes written from a view and an archive nested without a copy come out
// exactly as the same values encoded as data; a nested root that cannot be
// archived writes nothing and leaves the outer archive sound.
TEST_F(KeyedArchiveTest, DataViewsAndNestedArchivesAreWrittenAsTheirDataValues) {
  auto book = std::make_shared<BookDetail>();
  book->title = "Atlas";
  book->cover = Data(3000, 7);
  const Data bytes(5000, 3);

  // Writes bytes from a view and a nested archive directly, then a nested root that cannot be
  // archived; that call returns false and must leave no key.
  KeyedArchiver inPlace;
  inPlace.encodeDataView(bytes, "view");
  EXPECT_TRUE(inPlace.encodeArchiveOfRootObject(Value(book), "nested"));
  EXPECT_FALSE(inPlace.encodeArchiveOfRootObject(Value(std::make_shared<Unregistered>()), "refused"));
  ErrorRef error;
  auto written = inPlace.finishEncoding(&error);
  ASSERT_TRUE(written) << (error ? error->description() : "");

  KeyedArchiver asValues;
  asValues.encodeObject(Value(bytes), "view");
  asValues.encodeObject(Value(*KeyedArchiver::archivedDataWithRootObject(Value(book))), "nested");
  // Both archivers must produce byte-identical output, which also shows that the refused key added
  // nothing.
  EXPECT_EQ(written, asValues.finishEncoding());

  auto unarchiver = KeyedUnarchiver::make(*written, {});
  ASSERT_TRUE(unarchiver);
  EXPECT_FALSE(unarchiver->containsValueForKey("refused"));
  // Reads the nested archive's bytes in place and unarchives them as an archive of their own, with
  // books allowed.
  auto nested = unarchiver->decodeDataViewForKey("nested");
  ASSERT_TRUE(nested);
  auto back = KeyedUnarchiver::unarchiveObjectWithData(*nested, allowBooks()).asObjectOf<BookDetail>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->title, "Atlas");
  EXPECT_EQ(back->cover, book->cover);
}

// A data value read in place: the plain form the archiver writes, the
// record form of other writers, and keys that hold no data.
TEST_F(KeyedArchiveTest, DataViewsReadInPlace) {
  HandMadeArchive archive;
  // The top-level keys cover plain data, an NSMutableData record, empty data, text, an NSString
  // record holding bytes under NS.bytes, reference 0, and data set inline without a UID.
  archive.setTop("plain", archive.add(plist_new_data("\x01\x02\x03", 3)));
  uint64_t dataClass = archive.addClass("NSMutableData", {"NSData", "NSObject"});
  archive.setTop("record", archive.add(HandMadeArchive::object(dataClass, {{"NS.data", plist_new_data("\x04\x05", 2)}})));
  archive.setTop("empty", archive.add(plist_new_data("", 0)));
  archive.setTop("text", archive.add(plist_new_string("text")));
  uint64_t stringClass = archive.addClass("NSString", {"NSObject"});
  archive.setTop("string record",
                 archive.add(HandMadeArchive::object(stringClass, {{"NS.bytes", plist_new_data("\x06", 1)}})));
  archive.setTop("null", 0);
  // Stored directly in $top instead of as a UID into $objects; reading a view under this key must
  // give nullopt.
  plist_dict_set_item(archive.topDictionary(), "inline", plist_new_data("\x07", 1));
  const Data bytes = archive.bytes();

  auto unarchiver = KeyedUnarchiver::make(bytes, {});
  ASSERT_TRUE(unarchiver);
  auto read = [&](const char* key) -> std::optional<Data> {
    auto view = unarchiver->decodeDataViewForKey(key);
    if (!view) return std::nullopt;
    return Data(view->begin(), view->end());
  };
  EXPECT_EQ(read("plain"), (Data{1, 2, 3}));
  EXPECT_EQ(read("record"), (Data{4, 5}));
  EXPECT_EQ(read("empty"), Data{});
  // Keys that hold something other than data, or nothing at all, yield nullopt without an error.
  for (const char* none : {"text", "string record", "null", "inline", "missing"}) EXPECT_EQ(read(none), std::nullopt) << none;
  EXPECT_FALSE(unarchiver->error());

  HandMadeArchive broken;
  // UID 42, while the table holds only "$null".
  broken.setTop("blob", 42);  // no such entry
  auto brokenUnarchiver = KeyedUnarchiver::make(broken.bytes(), {});
  ASSERT_TRUE(brokenUnarchiver);
  // A reference past the table gives nullopt and, unlike a missing key, sets
  // NSCoderReadCorruptError.
  EXPECT_EQ(brokenUnarchiver->decodeDataViewForKey("blob"), std::nullopt);
  ASSERT_TRUE(brokenUnarchiver->error());
  EXPECT_EQ(brokenUnarchiver->error()->code(), NSCoderReadCorruptError);
}


// An archive's bytes are libplist's own output buffer; large data values
// are decoded where the parsed archive holds them and keep it alive after
// the unarchiver goes; small ones are copied. Changing a decoded value
// copies it first, so other values of the same entry keep their bytes.
TEST_F(KeyedArchiveTest, LargeDataValuesShareTheParsedArchive) {
  // 100,000 bytes, each i × 7 reduced to a byte, so misplaced bytes would compare unequal.
  Data large(100000);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
  auto record = std::make_shared<BookDetail>();
  record->title = "Atlas";
  record->cover = large;  // an inline data field
  KeyedArchiver archiver;
  archiver.encodeObject(Value(large), "large");
  archiver.encodeObject(Value(Data{1, 2, 3}), "small");
  archiver.encodeObject(Value(record), "record");
  auto bytes = archiver.finishEncoding();
  ASSERT_TRUE(bytes);
  // The encoded output must hold a block.
  EXPECT_TRUE(bytes->holdsBlock());
  // The result of binaryArchiveWithPropertyListData must also hold a block.
  auto xml = KeyedArchiver::binaryArchiveWithPropertyListData(*KeyedArchiver::archivedDataWithRootObject(Value(1)));
  ASSERT_TRUE(xml);
  EXPECT_TRUE(xml->holdsBlock());

  Value first;
  Value second;
  Value small;
  std::shared_ptr<BookDetail> back;
  {
    // Passes the bytes as const. The decoded values must outlive both the unarchiver, which ends
    // with this block, and bytes, which is reset after it.
    auto unarchiver = KeyedUnarchiver::make(std::as_const(*bytes), allowBooks());
    ASSERT_TRUE(unarchiver);
    first = unarchiver->decodeObjectForKey("large");
    second = unarchiver->decodeObjectForKey("large");
    small = unarchiver->decodeObjectForKey("small");
    back = unarchiver->decodeObjectForKey("record").asObjectOf<BookDetail>();
    ASSERT_FALSE(unarchiver->error());
  }
  bytes.reset();  // nothing of the archive's bytes is needed any more
  ASSERT_TRUE(first.isData() && second.isData() && back);
  // The two large values must share the parsed archive's block, while the three small bytes are
  // copied; the cut-off lies somewhere between those sizes.
  EXPECT_TRUE(first.asData()->holdsBlock());
  EXPECT_TRUE(back->cover.holdsBlock());
  EXPECT_FALSE(small.asData()->holdsBlock());
  EXPECT_EQ(*first.asData(), large);
  EXPECT_EQ(back->cover, large);
  EXPECT_EQ(*small.asData(), (Data{1, 2, 3}));

  // takeData gives the data for changing. Writing one byte gives it its own copy, which no longer
  // holds the block, while second and the record's cover still read the original bytes.
  std::optional<Data> changed = first.takeData();
  ASSERT_TRUE(changed);
  (*changed)[0] = 0xFF;
  EXPECT_FALSE(changed->holdsBlock());
  EXPECT_EQ(*second.asData(), large);
  EXPECT_EQ(back->cover, large);
}

}  // namespace
}  // namespace talvenor::platform
