// What the Pim script bridge is made of before a page runs: the registered
// objects and methods, the values crossing between script and native code,
// the scripts' data store, the share record, and the cached script URL.
#include <gtest/gtest.h>

#include "codec/json/rd_json.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/IVOSDKJSBridgeTools.h"
#include "sdk/PimApi/IVSDKRSACryptor.h"
#include "sdk/PimApi/IraveziDataMgr.h"
#include "sdk/PimApi/IraveziJSObject.h"
#include "sdk/PimApi/IraveziJSValues.h"
#include "sdk/PimApi/IraveziShareRecord.h"
#include "sdk/PimApi/IraveziURLCache.h"
#include "sdk/PimApi/PimApiDatastore.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimApiSettings.h"
#include "sdk/PimApi/PimArchiving.h"
#include "support/scoped_environment.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Array;
using platform::Data;
using platform::Dictionary;
using platform::Number;
using platform::Value;
namespace values = iravezi_js_values;

TEST(IraveziJSObjectTest, MethodsAreAddedOnlyWhenTheirArgumentCodesMatchTheSelector) {
  IraveziJSObject object;
  // A null target or an empty name is refused; a target with a name registers.
  EXPECT_FALSE(object.transformNativeObj(nullptr, "log"));
  auto target = std::make_shared<IVOSDKJSBridgeTools>();
  EXPECT_FALSE(object.transformNativeObj(target, ""));
  ASSERT_TRUE(object.transformNativeObj(target, "log"));
  // A selector takes one argument per colon, and its code list must hold exactly that many codes.
  // A 0 ends the list, so {1, 1, 0, 5} counts as two codes and {0} as none, while "convert:" with
  // no codes fails.
  struct Case {
    const char* selector;
    std::vector<int> codes;
    bool added;
  } cases[] = {
      {"jsLog:with:", {1, 1}, true},
      {"jsLog:with:", {1}, false},
      {"jsLog:with:", {1, 1, 1}, false},
      {"jsLog:with:", {1, 1, 0, 5}, true},  // a 0 ends the list
      {"noArgument", {}, true},
      {"noArgument", {0}, true},
      {"convert:", {}, false},
  };
  // Counts only the accepted methods, so methodList's size can be checked against it.
  std::size_t added = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(object.transformNativeMethod(c.selector, "f", 1, c.codes), c.added) << c.selector << " " << c.codes.size();
    if (c.added) ++added;
  }
  ASSERT_EQ(object.methodList().size(), added);
  // The second accepted method is the {1, 1, 0, 5} row; its attribute keeps only the codes before
  // the 0.
  EXPECT_EQ(object.methodList()[1].attribute, (std::vector<int>{1, 1}));
  EXPECT_EQ(object.methodList()[1].funcArgumentNumber(), 2u);
  EXPECT_EQ(object.registerObj(), target);
  // The object holds its target weakly, so dropping the last shared_ptr leaves registerObj empty.
  target.reset();
  EXPECT_FALSE(object.registerObj()) << "the target is not retained";
}

TEST(IraveziJSValuesTest, ArgumentsAreReadByTheirTypeCodes) {
  auto registered = std::make_shared<IraveziSelectorTable>("Registered");
  // Stands for the registered script targets: only "known" resolves.
  auto lookup = [&](const std::string& key) -> std::shared_ptr<IraveziScriptTarget> {
    return key == "known" ? registered : nullptr;
  };
  // Code 1 is text. Code 2 is a JSON dictionary, and anything else, even an array, gives nothing.
  // Code 3 is a bracketed comma list, and text without brackets gives an empty array. Code 4 is
  // true only for exactly "true". Code 5 reads a leading integer, so "42abc" gives 42. Codes 6 and
  // 7 give float and double, and code 8 gives a looked-up target. Codes 0 and 42 give nothing.
  struct Case {
    int code;
    std::string text;
    Value expected;
  } cases[] = {
      {1, "text", Value("text")},
      {2, "{\"a\":1}", Value(Dictionary::make({{"a", Value(Number(1LL))}}))},
      {2, "", Value()},
      {2, "{broken", Value()},
      {2, "[1]", Value()},
      {3, "[a,b]", Value(Array::make({"a", "b"}))},
      {3, "x", Value(Array::make({}))},
      {4, "true", Value(true)},
      {4, "TRUE", Value(false)},
      {4, "1", Value(false)},
      {5, "42abc", Value(Number(42))},
      {6, "1.5", Value(Number(1.5f))},
      {7, "-2.25", Value(Number(-2.25))},
      {8, "known", Value(platform::ObjectRef(registered))},
      {8, "unknown", Value()},
      {0, "x", Value()},
      {42, "x", Value()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(values::argumentFromScript(c.code, c.text, lookup), c.expected) << c.code << " " << c.text;
  }
}

TEST(IraveziJSValuesTest, ResultsAreWrittenByTheirTypeCodes) {
  // Code 3 joins the elements with commas and no brackets. Codes 6 and 7 print six decimals, so
  // 1.5 gives "1.500000". Absent values and unknown codes give no text.
  struct Case {
    int code;
    Value result;
    std::optional<std::string> text;
  } cases[] = {
      {1, Value("plain"), "plain"},
      {1, Value(), std::nullopt},
      {2, Value(Dictionary::make({{"k", "v"}})), "{\"k\":\"v\"}"},
      {3, Value(Array::make({"a", Value(Number(2))})), "a,2"},
      {4, Value(true), "true"},
      {4, Value(false), "false"},
      {5, Value(Number(-7)), "-7"},
      {6, Value(Number(1.5f)), "1.500000"},
      {7, Value(Number(0.25)), "0.250000"},
      {9, Value("ignored"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(values::resultForScript(c.code, c.result), c.text) << c.code;
}

TEST(IraveziJSValuesTest, QueriesSplitByPositionOrByName) {
  // By position, each pair's value is kept in order. "noval", which has no '=', is skipped.
  // "p3=b=c" keeps only "b", the piece after the first '=' and before the next.
  EXPECT_EQ(values::parseQueryParams("p0=a&p1=&noval&p3=b=c"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(values::parseQueryParams("").empty());
  // By name, a later duplicate wins, so a is "2". Values stay percent-encoded, and a key without
  // '=' is left out.
  auto pairs = values::dictionaryWithQuery("a=1&b=%41&a=2&c");
  EXPECT_EQ(pairs->stringForKey("a"), "2");
  EXPECT_EQ(pairs->stringForKey("b"), "%41") << "nothing is decoded";
  EXPECT_FALSE(pairs->containsKey("c"));
}

TEST(IraveziJSValuesTest, QuotedValuesReadBackAsThemselves) {
  struct Case {
    const char* text;
    const char* literal;
  } cases[] = {
      {"plain text, 中文", "plain text, 中文"},
      {"it's", "it\\'s"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"a\\b", "a\\\\b"},
      {"line\nbreak\r\t", "line\\nbreak\\r\\t"},
      {"sep\u2028par\u2029", "sep\\u2028par\\u2029"},
      {"\x01", "\\u0001"},
  };
  for (const Case& c : cases) EXPECT_EQ(values::quotedLiteral(c.text), c.literal) << c.text;
}

class IraveziDataMgrTest : public SandboxTest {
 protected:
  IraveziDataMgr store_;
};

TEST_F(IraveziDataMgrTest, KeysCountUpPerClassAndAreNeverHandedOutTwice) {
  auto message = [](const char* text) { return Value(PimApiMessage::messageWithObject(PimApiTextObject::objectWithText(text))); };
  // Keys are the class name, an underscore and a count kept per class, so the dictionary starts
  // its own count at 0.
  EXPECT_EQ(store_.addObjectInDataMgr(message("a")), "PimApiMessage_0");
  EXPECT_EQ(store_.addObjectInDataMgr(message("b")), "PimApiMessage_1");
  EXPECT_EQ(store_.addObjectInDataMgr(Value(Dictionary::make({{"k", "v"}}))), "NSMutableDictionary_0");
  EXPECT_TRUE(store_.removeKeyFromDataMgr("PimApiMessage_0"));
  // After PimApiMessage_0 is removed the next key is _2; a count is never reused, so an old key
  // never finds a newer entry.
  EXPECT_EQ(store_.addObjectInDataMgr(message("c")), "PimApiMessage_2");
  auto second = store_.objByKey("PimApiMessage_1").asObjectOf<PimApiMessage>();
  ASSERT_TRUE(second);
  EXPECT_EQ(std::dynamic_pointer_cast<PimApiTextObject>(second->object())->text(), "b") << "not replaced";
  EXPECT_TRUE(store_.objByKey("PimApiMessage_0").isAbsent());

  // A key with no known class, one with no class part, and the empty key all miss: the lookup is
  // absent and removal answers false.
  for (const char* key : {"nokey", "_0", ""}) {
    EXPECT_TRUE(store_.objByKey(key).isAbsent()) << key;
    EXPECT_FALSE(store_.removeKeyFromDataMgr(key)) << key;
  }
  // As asserted, removal by a well-formed key answers true even when nothing is stored.
  // removeObjectFromDataMgr and removeAllObject also answer true but leave PimApiMessage_1 in
  // place.
  EXPECT_TRUE(store_.removeKeyFromDataMgr("Other_9")) << "a key that parses answers YES";
  EXPECT_TRUE(store_.removeObjectFromDataMgr("PimApiMessage_1"));
  EXPECT_TRUE(store_.removeAllObject());
  EXPECT_FALSE(store_.objByKey("PimApiMessage_1").isAbsent()) << "those two do nothing";

  // An object that cannot be archived is not stored.
  EXPECT_EQ(store_.addObjectInDataMgr(Value(std::make_shared<IraveziSelectorTable>("Unarchivable"))), std::nullopt);
  EXPECT_EQ(store_.addObjectInDataMgr(Value()), std::nullopt);
}

TEST_F(IraveziDataMgrTest, SizesAndPasteboardCopiesAreTheEntrysArchive) {
  // One entry holding 5000 bytes, each of value 3.
  const Value entry(Dictionary::make({{"file_data", Value(Data(5000, 3))}}));
  const auto key = store_.addObjectInDataMgr(entry);
  ASSERT_TRUE(key);
  const auto archive = pim_archiving::archive(entry);
  ASSERT_TRUE(archive);
  // objSize is the length of the entry's archive, and 0 for a missing key.
  EXPECT_EQ(store_.objSize(*key), archive->size());
  EXPECT_EQ(store_.objSize("Missing_0"), 0u);

  const auto type = store_.addObjectInPastboard(*key);
  // The pasteboard type is a fixed prefix followed by the key, and the pasteboard holds the
  // entry's archive under it.
  ASSERT_EQ(type, "ziz.iravezi.pimapi.data" + *key);
  EXPECT_EQ(platform::Pasteboard::generalPasteboard()->dataForPasteboardType(*type), archive);
  EXPECT_EQ(store_.addObjectInPastboard("Missing_0"), std::nullopt);

  // The same through the script's selectors.
  EXPECT_EQ(store_.performSelector("objSize:", {Value(*key)}), Value(Number(static_cast<unsigned long long>(archive->size()))));
  EXPECT_EQ(store_.performSelector("addObjectInPastboard:", {Value(*key)}), Value(*type));
  EXPECT_TRUE(store_.respondsToSelector("removeAllObject"));
  // Only selectors exposed to scripts answer; "dealloc" does not.
  EXPECT_FALSE(store_.respondsToSelector("dealloc"));
}

class IraveziShareRecordTest : public SandboxTest {
 protected:
  // PimApiDatastore is one shared instance, so the app name is set for each test and cleared again
  // afterwards.
  IraveziShareRecordTest() { PimApiDatastore::instance().setAppName("Exam"); }
  ~IraveziShareRecordTest() override { PimApiDatastore::instance().setAppName(std::nullopt); }

  // A message type of 5 unless given; the record is built against this fixture's store_ and turned
  // into JSON.
  std::string jsonOf(const std::shared_ptr<PimApiObject>& object, std::uint32_t type = 5) {
    auto record = iravezi_share_record::recordForMessage(*PimApiMessage::messageWithObject(object, type), store_);
    return *values::dicToJson(record);
  }

  IraveziDataMgr store_;
};

TEST_F(IraveziShareRecordTest, RecordsOfALinkWithImagesAndOfAText) {
  auto link = PimApiNewsObject::objectWithURL(platform::URL::URLWithString("http://x.test/n"), std::string("T"),
                                              std::string("D"), Data{1, 2}, Array::make({Value(Data{3})}));
  link->setCflag(3);
  // A link record has isUrlObject YES and shareType 0, and cflag goes out as text. Its images are
  // stored in store_ under NSMutableDictionary_0, and the record holds only that key.
  EXPECT_EQ(jsonOf(link),
            "{\"object_title\":\"T\",\"object_description\":\"D\",\"app_name\":\"Exam\",\"message_type\":\"5\","
            "\"object_type\":\"PimApiNewsObject\",\"text_data\":\"\",\"object_imageUrl\":\"\","
            "\"object_targetUrl\":\"http://x.test/n\",\"flash_url\":\"\",\"isUrlObject\":\"YES\",\"platform\":\"ios\","
            "\"order_no\":\"\",\"uin\":\"\",\"shareType\":0,\"key_ImageDataArray\":\"NSMutableDictionary_0\","
            "\"cflag\":\"3\"}");
  // The stored entry keeps the preview under previewimagedata and the image list under
  // image_data_list.
  auto stored = store_.objByKey("NSMutableDictionary_0").asDictionary();
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored->objectForKey("previewimagedata").asData(), (Data{1, 2}));
  EXPECT_EQ(stored->objectForKey("image_data_list").asArray()->count(), 1u);

  auto text = PimApiTextObject::objectWithText("a \"quoted\" text");
  text->setTitle("t");
  // A text record has shareType 1 and no image key, and the quotes in its text are escaped in the
  // JSON.
  EXPECT_EQ(jsonOf(text, 7),
            "{\"object_title\":\"t\",\"object_description\":\"\",\"app_name\":\"Exam\",\"message_type\":\"7\","
            "\"object_type\":\"PimApiTextObject\",\"text_data\":\"a \\\"quoted\\\" text\",\"object_imageUrl\":\"\","
            "\"object_targetUrl\":\"\",\"flash_url\":\"\",\"isUrlObject\":\"NO\",\"platform\":\"ios\","
            "\"order_no\":\"\",\"uin\":\"\",\"shareType\":1,\"cflag\":\"0\"}");

  // An image object's data is stored as file_data under NSMutableDictionary_1, because the
  // per-class count continues in the same store_.
  auto file = PimApiImageObject::objectWithData(Data{7}, std::nullopt, std::string("img"), std::nullopt);
  auto record = iravezi_share_record::recordForMessage(*PimApiMessage::messageWithObject(file), store_);
  EXPECT_EQ(record->stringForKey("key_ImageDataArray"), "NSMutableDictionary_1");
  EXPECT_EQ(*store_.objByKey("NSMutableDictionary_1").asDictionary()->objectForKey("file_data").asData(), (Data{7}));
}

TEST(IraveziURLCacheTest, TheScriptURLIsAnsweredFromTheResourceBundle) {
  ScopedEnvironment environment;
  // The script host comes from this variable. Only http on that host with the path /jssdk.js is
  // answered.
  environment.set(PimApiSettings::kScriptHostVariable, "http://scripts.pim.test");
  IraveziURLCache cache;
  auto response = cache.cachedResponseForRequest(
      platform::URLRequest(platform::URL::URLWithString("http://scripts.pim.test/jssdk.js")));
  ASSERT_TRUE(response);
  // The expected bytes are jssdk.js from the resource bundle named by
  // IVSDKRSACryptor::kResourceBundleName inside the main bundle.
  auto bundle = platform::Bundle::bundleWithPath(
      *platform::Bundle::mainBundle()->pathForResource(IVSDKRSACryptor::kResourceBundleName, "bundle"));
  auto bytes = platform::FileManager::defaultManager().contentsAtPath(*bundle->pathForResource("jssdk", "js"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(response->data(), *bytes);
  EXPECT_EQ(response->response()->MIMEType(), "text/javascript");
  EXPECT_EQ(response->response()->expectedContentLength(), static_cast<long long>(bytes->size()));
  // Another file, the https scheme or another host each get no cached response.
  for (const char* other : {"http://scripts.pim.test/other.js", "https://scripts.pim.test/jssdk.js",
                            "http://127.0.0.1:18931/jssdk.js"}) {
    EXPECT_FALSE(cache.cachedResponseForRequest(platform::URLRequest(platform::URL::URLWithString(other)))) << other;
  }
}

TEST(IVOSDKJSBridgeToolsTest, TheLogAnswersWithoutWritingAnything) {
  IVOSDKJSBridgeTools tools;
  // jsLog:with: answers a fixed string whatever its arguments. convert: answers absent, and other:
  // is not answered at all.
  EXPECT_EQ(tools.performSelector("jsLog:with:", {Value("d"), Value("secret")}), Value("js debuger"));
  EXPECT_TRUE(tools.respondsToSelector("noArgument"));
  EXPECT_TRUE(tools.performSelector("convert:", {Value("x")}).isAbsent());
  EXPECT_FALSE(tools.respondsToSelector("other:"));
}

}  // namespace
}  // namespace talvenor::testing
